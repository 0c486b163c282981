#include "platform/InstanceName.h"

#include <windows.h>

#include "platform/windows/WindowsUser.h"

QString InstanceName::forThisSession()
{
    // Pipe names are machine-wide: the session's number keeps two signed-in sessions of the
    // same user apart, the user's SID two users of one session (runas). The name is no
    // secret: what keeps it the user's is that the client makes the pipe first, for this
    // user only, and checks who owns it before talking (platform/LocalPeer).
    DWORD session = 0;
    ProcessIdToSessionId(GetCurrentProcessId(), &session);
    return QStringLiteral("vexlora-%1-%2").arg(WindowsUser::current()).arg(session);
}
