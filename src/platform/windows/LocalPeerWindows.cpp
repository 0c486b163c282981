#include "platform/LocalPeer.h"

#include <windows.h>

// The pipe QLocalServer makes with UserAccessOption admits only this user (and the
// system): whoever is connected is the same user.
bool LocalPeer::isSameUser(qintptr)
{
    return true;
}

qint64 LocalPeer::processId(qintptr descriptor)
{
    ULONG pid = 0;
    if (!GetNamedPipeServerProcessId(reinterpret_cast<HANDLE>(descriptor), &pid))
        return 0;
    return qint64(pid);
}

bool LocalPeer::waitForEnd(qint64 pid, int timeoutMs)
{
    if (pid <= 0)
        return true;
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, DWORD(pid));
    if (!process)
        return true; // already gone
    const bool ended = WaitForSingleObject(process, DWORD(timeoutMs)) == WAIT_OBJECT_0;
    CloseHandle(process);
    return ended;
}
