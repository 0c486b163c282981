#include "services/SingleInstance.h"

#include <QLocalSocket>

#include "utils/LogCategories.h"
#include "utils/Logger.h"

namespace {
constexpr int handOverTimeoutMs = 1000;
const QByteArray accepted = QByteArrayLiteral("ok\n");
} // namespace

SingleInstance::SingleInstance(QString name, QObject *parent) : QObject(parent), _name(std::move(name))
{
    _server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&_server, &QLocalServer::newConnection, this, &SingleInstance::serve);
}

bool SingleInstance::handOver(const QByteArray &request) const
{
    QLocalSocket socket;
    socket.connectToServer(_name);
    if (!socket.waitForConnected(handOverTimeoutMs))
        return false;
    socket.write(request + '\n');
    if (!socket.waitForBytesWritten(handOverTimeoutMs))
        return false;
    // The running client answers once it has the request; a client too busy to answer
    // within the second still has it.
    while (!socket.canReadLine() && socket.waitForReadyRead(handOverTimeoutMs)) {
    }
    return true;
}

bool SingleInstance::claim(const QByteArray &request)
{
    if (handOver(request)) {
        qCInfo(lcStartup) << "the client already runs; the request went to it";
        return false;
    }
    // Nobody answered: whatever is left at the name belongs to a run that ended.
    QLocalServer::removeServer(_name);
    if (_server.listen(_name))
        return true;
    // Another start may have got there in between.
    if (handOver(request)) {
        qCInfo(lcStartup) << "the client already runs; the request went to it";
        return false;
    }
    qCWarning(lcStartup) << "cannot listen for later starts:" << _server.errorString();
    return true;
}

void SingleInstance::serve()
{
    while (QLocalSocket *socket = _server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            while (socket->canReadLine()) {
                const QByteArray request = socket->readLine().trimmed();
                socket->write(accepted);
                if (request == showWindow) {
                    Logger::info(QStringLiteral("Повторный запуск: окно показано"));
                    emit showRequested();
                }
            }
        });
    }
}
