#pragma once

#include <chrono>
#include <optional>

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QTcpSocket>

// One gRPC unary call at a time over a cleartext HTTP/2 connection (prior knowledge) that
// stays open between calls. Each request goes out in a single write on a socket without
// Nagle's delay: Qt's HTTP/2 client writes a request's frames one by one, and with the
// server's delayed acknowledgement every call on loopback took 40 ms. Only what a unary
// call needs is spoken: the reply's DATA is collected, headers are not decoded (a call
// that ends without DATA, as a gRPC error does, gives none).
class H2cChannel : public QObject
{
    Q_OBJECT

public:
    H2cChannel(QString host, quint16 port, QObject *parent = nullptr);

    // `frame` is the gRPC message as sent (flag, length, body); the answer the same. None
    // on any failure or after `timeout`; the connection is then dropped, and the next call
    // opens a new one.
    QCoro::Task<std::optional<QByteArray>> call(QString path, QByteArray frame, std::chrono::milliseconds timeout);

    // The HPACK block of a request's headers, without indexing or Huffman coding.
    static QByteArray requestHeaders(const QString &authority, const QString &path);

private:
    enum class Step { pending, done, failed };
    // Reads every whole frame in the buffer; answers what the server asks on the way.
    Step readFrames();
    void drop();

    QString _host;
    quint16 _port;
    QTcpSocket _socket;
    QByteArray _buffer;
    quint32 _stream = 0;       // the call under way
    QByteArray _reply;
    qint64 _unacknowledged = 0; // DATA bytes received since the last WINDOW_UPDATE
    bool _busy = false;
};
