#include "platform/InstanceName.h"

#include <iterator>

#include <windows.h>

QString InstanceName::forThisSession()
{
    // Pipe names are machine-wide: the session's number keeps two signed-in sessions of the
    // same user apart, the user's name two users of one session (runas).
    DWORD session = 0;
    ProcessIdToSessionId(GetCurrentProcessId(), &session);
    wchar_t user[257] = {};
    DWORD size = DWORD(std::size(user));
    if (!GetUserNameW(user, &size))
        user[0] = L'\0';
    return QStringLiteral("vexlora-%1-%2").arg(QString::fromWCharArray(user)).arg(session);
}
