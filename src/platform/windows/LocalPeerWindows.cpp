#include "platform/LocalPeer.h"

#include <QDeadlineTimer>
#include <QLocalSocket>

#include <algorithm>
#include <string>

#include <windows.h>
#include <sddl.h>

#include "platform/windows/WindowsUser.h"

namespace {
std::wstring pipePath(const QString &name)
{
    const QString prefix = QStringLiteral("\\\\.\\pipe\\");
    return (name.startsWith(prefix) ? name : prefix + name).toStdWString();
}
} // namespace

bool LocalPeer::connect(QLocalSocket &socket, const QString &name, int timeoutMs)
{
    const std::wstring path = pipePath(name);
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        // SECURITY_IDENTIFICATION: whoever listens may ask who this is, never act as them.
        HANDLE pipe = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
        if (pipe != INVALID_HANDLE_VALUE) {
            if (socket.setSocketDescriptor(qintptr(pipe), QLocalSocket::ConnectedState, QIODevice::ReadWrite))
                return true;
            CloseHandle(pipe);
            return false;
        }
        // Every instance busy with another start: wait for one, within the time given.
        if (GetLastError() != ERROR_PIPE_BUSY || deadline.hasExpired())
            return false;
        WaitNamedPipeW(path.c_str(), DWORD(std::max<qint64>(1, deadline.remainingTime())));
    }
}

bool LocalPeer::isSameUser(qintptr descriptor)
{
    const auto pipe = reinterpret_cast<HANDLE>(descriptor);
    const QString me = WindowsUser::current();
    if (me.isEmpty())
        return false;
    DWORD flags = 0;
    if (!GetNamedPipeInfo(pipe, &flags, nullptr, nullptr, nullptr))
        return false;
    if (flags & PIPE_SERVER_END) {
        // The listener's pipe admits this user only; the connecting process is asked all the same.
        ULONG client = 0;
        return GetNamedPipeClientProcessId(pipe, &client) && WindowsUser::ofProcess(client) == me;
    }
    // A connecting end: the pipe must be this user's (a name taken first by another user
    // belongs to them).
    return WindowsUser::ownerOf(pipe) == me;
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

std::optional<int> LocalPeer::waitForExitCode(qint64 pid, int timeoutMs)
{
    if (pid <= 0)
        return std::nullopt;
    HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
    if (!process)
        return std::nullopt;
    std::optional<int> code;
    DWORD exitCode = 0;
    if (WaitForSingleObject(process, DWORD(std::max(0, timeoutMs))) == WAIT_OBJECT_0 && GetExitCodeProcess(process, &exitCode))
        code = int(exitCode);
    CloseHandle(process);
    return code;
}

std::optional<qintptr> LocalPeer::reserveName(const QString &name)
{
    const QString me = WindowsUser::current();
    if (me.isEmpty())
        return std::nullopt;
    // Owned by this user, full access for this user alone (no inherited entries).
    const std::wstring sddl = QStringLiteral("O:%1D:P(A;;GA;;;%1)").arg(me).toStdWString();
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr))
        return std::nullopt;
    SECURITY_ATTRIBUTES attributes{sizeof(attributes), descriptor, FALSE};
    // The first instance or nothing: a pipe of that name made by anyone else makes this fail.
    HANDLE pipe = CreateNamedPipeW(pipePath(name).c_str(),
                                   PIPE_ACCESS_DUPLEX | FILE_FLAG_FIRST_PIPE_INSTANCE | FILE_FLAG_OVERLAPPED,
                                   PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
                                   PIPE_UNLIMITED_INSTANCES, 0, 0, 0, &attributes);
    LocalFree(descriptor);
    if (pipe == INVALID_HANDLE_VALUE)
        return std::nullopt;
    return qintptr(pipe);
}

void LocalPeer::releaseName(qintptr reservation)
{
    if (reservation)
        CloseHandle(reinterpret_cast<HANDLE>(reservation));
}
