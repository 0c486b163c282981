#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

class QLocalSocket;

// Who is at the other end of a connected local socket (QLocalSocket's descriptor), as the
// system says: the single-instance channel talks only to the same user's client.
class LocalPeer
{
public:
    // Connects `socket` to the listener at `name` (up to `timeoutMs`). On Windows the
    // listener may learn who connects but never act as this user (identification only).
    static bool connect(QLocalSocket &socket, const QString &name, int timeoutMs);
    // True when the peer runs as this process's user; on Windows, at a connecting end, when
    // the pipe belongs to this user.
    static bool isSameUser(qintptr descriptor);
    // The peer's process id; 0 when the system does not say.
    static qint64 processId(qintptr descriptor);
    // Waits (up to `timeoutMs`) until the process has ended: whatever it held (its files,
    // on Windows its DLLs) is let go. True when it has.
    static bool waitForEnd(qint64 pid, int timeoutMs);
    // Waits (up to `timeoutMs`) until the process has ended and gives its exit code; nothing
    // when it has not ended or the system does not say (Linux: it is not our child).
    static std::optional<int> waitForExitCode(qint64 pid, int timeoutMs);

    // Takes `name` before listening at it. Windows: the pipe's first instance, for this user
    // only; nothing when the name exists already (another program made it first, which
    // then must get no connection of ours). Linux: the socket file's folder is the user's
    // own, so there is nothing to take. releaseName() once the listener has its own.
    static std::optional<qintptr> reserveName(const QString &name);
    static void releaseName(qintptr reservation);
};
