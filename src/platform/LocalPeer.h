#pragma once

#include <QtGlobal>

// Who is at the other end of a connected local socket (QLocalSocket's descriptor), as the
// system says: the single-instance channel talks only to the same user's client.
class LocalPeer
{
public:
    // True when the peer runs as this process's user.
    static bool isSameUser(qintptr descriptor);
    // The peer's process id; 0 when the system does not say.
    static qint64 processId(qintptr descriptor);
    // Waits (up to `timeoutMs`) until the process has ended: whatever it held (its files,
    // on Windows its DLLs) is let go. True when it has.
    static bool waitForEnd(qint64 pid, int timeoutMs);
};
