/*
 * Starts a connection and follows the socket's state until it is connected, unconnected again or
 * out of time.
 */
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
    socket.connectToHost(host, port);
    // Host lookup and connecting are separate states, so the loop may wait several times against
    // the one deadline.
    while (socket.state() != QAbstractSocket::ConnectedState && socket.state() != QAbstractSocket::UnconnectedState) {
        const bool changed = co_await SignalWait(&socket, &QAbstractSocket::stateChanged, std::chrono::milliseconds(deadline.remainingTime()));
        if (!changed)
            break;
    }
    // Read before abort(), which resets the state.
    const bool connected = socket.state() == QAbstractSocket::ConnectedState;
    socket.abort();
    co_return connected;
}
