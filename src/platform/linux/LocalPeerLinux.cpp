/*
 * Checks who sits at the other end of a local socket by asking the kernel for the peer's
 * credentials, and waits for a process by polling it. Names need no reservation here, so reserving
 * one succeeds with a placeholder 0 and an exit code is not available.
 */
#include "platform/LocalPeer.h"

#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QThread>

namespace {
bool peerCredentials(qintptr descriptor, ucred &peer)
{
    socklen_t size = sizeof(peer);
    return ::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof(peer);
}
} // namespace

bool LocalPeer::connect(QLocalSocket &socket, const QString &name, int timeoutMs)
{
    socket.connectToServer(name);
    return socket.waitForConnected(timeoutMs);
}

bool LocalPeer::isSameUser(qintptr descriptor)
{
    ucred peer{};
    return peerCredentials(descriptor, peer) && peer.uid == ::getuid();
}

qint64 LocalPeer::processId(qintptr descriptor)
{
    ucred peer{};
    return peerCredentials(descriptor, peer) ? qint64(peer.pid) : 0;
}

bool LocalPeer::waitForEnd(qint64 pid, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    // Signal 0 only probes. EPERM still means the process exists, so ESRCH alone counts as ended;
    // a pid of 0 from processId() ends the wait at once.
    while (pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno != ESRCH)) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(10);
    }
    return true;
}

std::optional<qintptr> LocalPeer::reserveName(const QString &)
{
    return qintptr(0);
}

void LocalPeer::releaseName(qintptr)
{
}

std::optional<int> LocalPeer::waitForExitCode(qint64, int)
{
    return std::nullopt;
}
