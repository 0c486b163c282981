#include "services/SingleInstance.h"

#include <QElapsedTimer>
#include <QLocalSocket>

#include <algorithm>
#include <utility>

#include "utils/LogCategories.h"
#include "utils/Logger.h"

namespace {
constexpr int handOverTimeoutMs = 1000;
const QByteArray accepted = QByteArrayLiteral("ok\n");
const QByteArray finished = QByteArrayLiteral("done\n");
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

bool SingleInstance::askToQuit(int timeoutMs) const
{
    QLocalSocket socket;
    socket.connectToServer(_name);
    if (!socket.waitForConnected(handOverTimeoutMs))
        return true; // nothing runs
    socket.write(quit + '\n');
    if (!socket.waitForBytesWritten(handOverTimeoutMs))
        return false;
    QElapsedTimer waited;
    waited.start();
    QByteArray answers;
    while (!answers.contains(finished) && waited.elapsed() < timeoutMs) {
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(int(std::max<qint64>(1, timeoutMs - waited.elapsed())))) {
            // The client ends its process right after the answer: a closed connection
            // after the answer is the normal end.
            answers += socket.readAll();
            break;
        }
        answers += socket.readAll();
    }
    if (!answers.contains(finished))
        return false;
    // The client ends its process right after the answer, which closes the connection:
    // once it is closed, what the client held (its files, on Windows its DLLs) is let go.
    if (socket.state() == QLocalSocket::ConnectedState)
        socket.waitForDisconnected(int(std::max<qint64>(1, std::min<qint64>(5000, timeoutMs - waited.elapsed()))));
    return true;
}

void SingleInstance::quitFinished()
{
    for (const QPointer<QLocalSocket> &socket : std::exchange(_waitingForQuit, {})) {
        if (!socket)
            continue;
        socket->write(finished);
        socket->waitForBytesWritten(handOverTimeoutMs);
    }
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
                } else if (request == quit) {
                    Logger::info(QStringLiteral("Завершение работы по запросу: --quit"));
                    _waitingForQuit.append(socket);
                    emit quitRequested();
                }
            }
        });
    }
}
