#pragma once

#include <QHostAddress>
#include <QSocketNotifier>
#include <QString>

// One non-blocking TCP connection attempt on a bare socket of the OS, for the latency
// meter: thousands of them open in a few milliseconds, where QTcpSocket's machinery per
// socket would hold up the event loop. Closing it resets the connection (nothing was sent).
class ConnectAttempt
{
public:
    enum class State { pending, connected, failed };

    // Starts connecting at once.
    ConnectAttempt(const QHostAddress &address, quint16 port);
    ~ConnectAttempt();

    ConnectAttempt(const ConnectAttempt &) = delete;
    ConnectAttempt &operator=(const ConnectAttempt &) = delete;

    // The socket to watch while pending, for the notifier types below.
    qintptr socket() const { return _socket; }
    // Readiness the OS reports a connection's outcome by (Windows reports a refusal as an
    // exception, not as writability).
    static QList<QSocketNotifier::Type> outcomeNotifiers();
    // Pending, or the outcome known so far (a refusal or a connection can be immediate).
    State state() const { return _state; }
    // Asks the OS for the outcome while pending: call it once the socket is ready.
    State check();
    // The OS reported the connection made.
    void setConnected() { _state = State::connected; }
    // Why it failed, in the OS's words.
    QString error() const { return _error; }

private:
    void fail(int code);

    qintptr _socket = -1;
    State _state = State::pending;
    QString _error;
};
