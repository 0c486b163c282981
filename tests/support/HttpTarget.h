#pragma once

#include <QTcpServer>
#include <QTcpSocket>

// A web server on every local address that answers each request with 200 and `body`,
// then closes the connection: the target of requests sent through the tunnel.
class HttpTarget : public QTcpServer
{
public:
    explicit HttpTarget(QByteArray body) : _body(std::move(body))
    {
        listen(QHostAddress::Any);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    if (!socket->readAll().contains("\r\n\r\n"))
                        return;
                    socket->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(_body.size())
                                  + "\r\nConnection: close\r\n\r\n");
                    socket->write(_body);
                    socket->disconnectFromHost();
                });
            }
        });
    }

private:
    QByteArray _body;
};
