#include "platform/windows/WindowsCoreProcess.h"

#include <windows.h>

#include <iterator>

#include <QDir>
#include <QFileInfo>

WindowsCoreProcess::WindowsCoreProcess()
{
    _job = CreateJobObjectW(nullptr, nullptr);
    if (_job) {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        SetInformationJobObject(_job, JobObjectExtendedLimitInformation, &limits, sizeof(limits));
    }
}

WindowsCoreProcess::~WindowsCoreProcess()
{
    if (_job)
        CloseHandle(_job);
}

void WindowsCoreProcess::prepare(QProcess &process)
{
    process.setCreateProcessArgumentsModifier([](QProcess::CreateProcessArguments *arguments) {
        arguments->flags |= CREATE_NEW_PROCESS_GROUP | CREATE_NO_WINDOW;
    });
}

void WindowsCoreProcess::started(QProcess &process)
{
    if (!_job)
        return;
    HANDLE handle = OpenProcess(PROCESS_SET_QUOTA | PROCESS_TERMINATE, FALSE, DWORD(process.processId()));
    if (handle) {
        AssignProcessToJobObject(_job, handle);
        CloseHandle(handle);
    }
}

void WindowsCoreProcess::requestStop(QProcess &process)
{
    // CTRL_BREAK reaches only processes on the caller's console: borrow the core's.
    const DWORD pid = DWORD(process.processId());
    FreeConsole();
    if (AttachConsole(pid)) {
        SetConsoleCtrlHandler(nullptr, TRUE);
        GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, pid);
        FreeConsole();
        SetConsoleCtrlHandler(nullptr, FALSE);
    }
}

bool WindowsCoreProcess::isRunning(qint64 pid)
{
    HANDLE handle = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
    if (!handle)
        return false;
    DWORD exitCode = 0;
    const bool running = GetExitCodeProcess(handle, &exitCode) && exitCode == STILL_ACTIVE;
    CloseHandle(handle);
    return running;
}

bool WindowsCoreProcess::isRunningExecutable(qint64 pid, const QString &canonicalPath)
{
    HANDLE handle = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
    if (!handle)
        return false;
    wchar_t buffer[MAX_PATH * 4];
    DWORD size = DWORD(std::size(buffer));
    DWORD exitCode = 0;
    const bool running = GetExitCodeProcess(handle, &exitCode) && exitCode == STILL_ACTIVE;
    const bool named = QueryFullProcessImageNameW(handle, 0, buffer, &size) != 0;
    CloseHandle(handle);
    if (!running || !named)
        return false;
    const QString image = QDir::fromNativeSeparators(QString::fromWCharArray(buffer, int(size)));
    return image.compare(canonicalPath, Qt::CaseInsensitive) == 0;
}

void WindowsCoreProcess::kill(qint64 pid)
{
    HANDLE handle = OpenProcess(PROCESS_TERMINATE, FALSE, DWORD(pid));
    if (handle) {
        TerminateProcess(handle, 1);
        CloseHandle(handle);
    }
}
