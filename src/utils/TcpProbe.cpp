#include "utils/TcpProbe.h"

#include <QDeadlineTimer>
#include <QNetworkProxy>
#include <QTcpSocket>

#include "utils/SignalWait.h"

QCoro::Task<bool> TcpProbe::canConnect(QString host, quint16 port, std::chrono::milliseconds timeout)
{
    QTcpSocket socket;
    socket.setProxy(QNetworkProxy::NoProxy);
    const QDeadlineTimer deadline(timeout);
    // A peer may take the connection and close it at once: by the time this coroutine goes
    // on (a later turn), the socket may be unconnected again. It was reached all the same.
    bool reached = false;
    QObject::connect(&socket, &QAbstractSocket::connected, &socket, [&reached] { reached = true; });
    socket.connectToHost(host, port);
    while (socket.state() != QAbstractSocket::ConnectedState && socket.state() != QAbstractSocket::UnconnectedState) {
        const bool changed = co_await SignalWait(&socket, &QAbstractSocket::stateChanged, std::chrono::milliseconds(deadline.remainingTime()));
        if (!changed)
            break;
    }
    const bool connected = reached || socket.state() == QAbstractSocket::ConnectedState;
    socket.abort();
    co_return connected;
}
