/*
 * Turns the user behind a process, or the owner of a kernel object, into a SID string. current()
 * and ofProcess() share one path, from process handle to token to text, while ownerOf() reads the
 * object's security descriptor. A failed step gives an empty string, which means "unknown" and
 * names no user.
 */
#include "platform/windows/WindowsUser.h"

#include <QByteArray>

#include <aclapi.h>
#include <sddl.h>

namespace {
QString sidText(PSID sid)
{
    if (!sid || !IsValidSid(sid))
        return {};
    wchar_t *text = nullptr;
    if (!ConvertSidToStringSidW(sid, &text))
        return {};
    QString result = QString::fromWCharArray(text);
    LocalFree(text);
    return result;
}

QString userOfToken(HANDLE token)
{
    DWORD size = 0;
    // Called without a buffer only to learn the size, since the SID that TOKEN_USER points to
    // varies in length.
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    if (size == 0)
        return {};
    QByteArray buffer(int(size), '\0');
    if (!GetTokenInformation(token, TokenUser, buffer.data(), size, &size))
        return {};
    // The SID lies inside buffer, so it must become text before buffer goes.
    return sidText(reinterpret_cast<const TOKEN_USER *>(buffer.constData())->User.Sid);
}

QString userOfProcessHandle(HANDLE process)
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &token))
        return {};
    const QString user = userOfToken(token);
    CloseHandle(token);
    return user;
}
} // namespace

QString WindowsUser::current()
{
    // Looked up once, on the first call; an empty result is kept too.
    static const QString user = userOfProcessHandle(GetCurrentProcess());
    return user;
}

QString WindowsUser::ofProcess(DWORD pid)
{
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process)
        return {};
    const QString user = userOfProcessHandle(process);
    CloseHandle(process);
    return user;
}

QString WindowsUser::ownerOf(HANDLE object)
{
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(object, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                        &descriptor)
        != ERROR_SUCCESS)
        return {};
    const QString result = sidText(owner);
    // owner points into descriptor, so this comes after sidText().
    LocalFree(descriptor);
    return result;
}
