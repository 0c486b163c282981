#include "services/SingleInstance.h"

#include <QDir>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QLocalSocket>
#include <QLockFile>

#include <algorithm>
#include <utility>

#include "platform/LocalPeer.h"
#include "utils/LogCategories.h"
#include "utils/Logger.h"

namespace {
constexpr int handOverTimeoutMs = 1000;
const QByteArray accepted = QByteArrayLiteral("ok\n");
const QByteArray finished = QByteArrayLiteral("done\n");
// Said before "done" by clients that ran in the tray; earlier versions say nothing of it.
const QByteArray inTray = QByteArrayLiteral("tray\n");
} // namespace

SingleInstance::SingleInstance(QString name, QObject *parent) : QObject(parent), _name(std::move(name))
{
    _server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&_server, &QLocalServer::newConnection, this, &SingleInstance::serve);
}

SingleInstance::HandOver SingleInstance::handOver(const QByteArray &request) const
{
    QLocalSocket socket;
    if (!LocalPeer::connect(socket, _name, handOverTimeoutMs))
        return HandOver::nobody;
    if (!LocalPeer::isSameUser(socket.socketDescriptor()))
        return HandOver::foreign;
    socket.write(request + '\n');
    if (!socket.waitForBytesWritten(handOverTimeoutMs))
        return HandOver::nobody;
    // The running client answers once it has the request; a client too busy to answer
    // within the second still has it.
    while (!socket.canReadLine() && socket.waitForReadyRead(handOverTimeoutMs)) {
    }
    return HandOver::taken;
}

int SingleInstance::reportExitCode(QuitOutcome outcome)
{
    switch (outcome) {
    case QuitOutcome::nothingRan:
        return 0;
    case QuitOutcome::failed:
        return 1;
    case QuitOutcome::quitShown:
        return 10;
    case QuitOutcome::quitInTray:
        return 11;
    }
    return 1;
}

bool SingleInstance::askToQuit(int timeoutMs) const
{
    return askToQuitAndReport(timeoutMs) != QuitOutcome::failed;
}

SingleInstance::QuitOutcome SingleInstance::askToQuitAndReport(int timeoutMs) const
{
    QLocalSocket socket;
    if (!LocalPeer::connect(socket, _name, handOverTimeoutMs))
        return QuitOutcome::nothingRan;
    if (!LocalPeer::isSameUser(socket.socketDescriptor())) {
        Logger::warning(QStringLiteral("Single instance: the client's name is held by another user's program"));
        return QuitOutcome::failed;
    }
    const qint64 client = LocalPeer::processId(socket.socketDescriptor());
    socket.write(quit + '\n');
    if (!socket.waitForBytesWritten(handOverTimeoutMs)) {
        Logger::warning(QStringLiteral("Single instance: the quit request could not be sent: ") + socket.errorString());
        return QuitOutcome::failed;
    }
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
    if (!answers.contains(finished)) {
        // The pipe can fail before the answer arrives (seen under Wine on a busy machine):
        // a client that then ends with exit code 0 has taken its way out, the only way it
        // ends so.
        const int left = int(std::max<qint64>(0, timeoutMs - waited.elapsed()));
        if (LocalPeer::waitForExitCode(client, left) == 0) {
            Logger::info(QStringLiteral("Single instance: the running client ended after its way out"));
            return answers.contains(inTray) ? QuitOutcome::quitInTray : QuitOutcome::quitShown;
        }
        Logger::warning(QStringLiteral("Single instance: the running client did not confirm its way out; after %1 ms "
                                       "it had answered %2 bytes (%3)")
                            .arg(waited.elapsed())
                            .arg(answers.size())
                            .arg(socket.errorString()));
        return QuitOutcome::failed;
    }
    // Our end closes first: the client waits for that before it lets go of its own, since a
    // pipe's server end closing first throws away what the asker has not read yet (Windows).
    socket.disconnectFromServer();
    // The answer comes as the client's last act: once its process has ended, what it held
    // (its files, on Windows its DLLs, which an uninstaller is about to remove) is let go.
    LocalPeer::waitForEnd(client, int(std::max<qint64>(1, std::min<qint64>(5000, timeoutMs - waited.elapsed()))));
    return answers.contains(inTray) ? QuitOutcome::quitInTray : QuitOutcome::quitShown;
}

void SingleInstance::quitFinished()
{
    for (const QPointer<QLocalSocket> &socket : std::exchange(_waitingForQuit, {})) {
        if (!socket)
            continue;
        socket->write(_windowShownAtQuit ? finished : inTray + finished);
        socket->waitForBytesWritten(handOverTimeoutMs);
        // The asker closes its end once it has read the answer; closing ours first would
        // throw the unread answer away on Windows (the server end of a pipe disconnecting
        // discards what is still in it).
        if (socket->state() == QLocalSocket::ConnectedState)
            socket->waitForDisconnected(handOverTimeoutMs);
        socket->disconnectFromServer();
    }
}

bool SingleInstance::claim(const QByteArray &request)
{
    // One start at a time from here until it listens: two starts at once would both find
    // nobody and both listen, the later one replacing the earlier one's socket. A lock left
    // by a start that died is taken over (its process is gone).
    // Beside the socket; a pipe name (Windows) is no path, so there in the user's temporary folder.
    const QString lockPath = QDir::isAbsolutePath(_name)
        ? _name + QStringLiteral(".lock")
        : QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation)).filePath(_name + QStringLiteral(".lock"));
    QLockFile lock(lockPath);
    if (!lock.tryLock(5000))
        Logger::warning(QStringLiteral("Single instance: another start holds the start-up lock; going on"));
    switch (handOver(request)) {
    case HandOver::taken:
        qCInfo(lcStartup) << "the client already runs; the request went to it";
        return false;
    case HandOver::foreign:
        Logger::warning(QStringLiteral("Single instance: the client's name is held by another user's program; "
                                       "starting without it"));
        return true;
    case HandOver::nobody:
        break;
    }
    // Nobody answered: whatever is left at the name belongs to a run that ended.
    QLocalServer::removeServer(_name);
    const std::optional<qintptr> reservation = LocalPeer::reserveName(_name);
    if (!reservation) {
        Logger::warning(QStringLiteral("Single instance: the client's name is held by another program; "
                                       "starting without it"));
        return true;
    }
    const bool listening = _server.listen(_name);
    LocalPeer::releaseName(*reservation);
    if (!listening)
        Logger::warning(QStringLiteral("Single instance: cannot listen for later starts: ") + _server.errorString());
    return true;
}

void SingleInstance::serve()
{
    while (QLocalSocket *socket = _server.nextPendingConnection()) {
        if (!LocalPeer::isSameUser(socket->socketDescriptor())) {
            Logger::warning(QStringLiteral("Single instance: a connection from another user refused"));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            while (socket->canReadLine()) {
                const QByteArray request = socket->readLine().trimmed();
                socket->write(accepted);
                if (request == showWindow) {
                    Logger::info(QStringLiteral("Повторный запуск: окно показано"));
                    emit showRequested();
                } else if (request == updated) {
                    Logger::info(QStringLiteral("A new version of the program was installed"));
                    emit updateInstalled();
                } else if (request == quit) {
                    Logger::info(QStringLiteral("Завершение работы по запросу: --quit"));
                    _waitingForQuit.append(socket);
                    emit quitRequested();
                }
            }
        });
    }
}

bool SingleInstance::tell(const QByteArray &request) const
{
    return handOver(request) == HandOver::taken;
}

void SingleInstance::release()
{
    _server.close();
    QLocalServer::removeServer(_name);
}
