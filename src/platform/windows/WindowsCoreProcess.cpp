/*
 * Ties the core's life to the client's through a job object and offers stop, kill and liveness
 * checks by process id. The job is made once in the constructor; each launch then goes through
 * prepare(), QProcess's start and started(), in that order. prepare() builds the start-up data
 * that puts the core into the job at creation, and started() frees that data and adds the core to
 * the job if it is not in it yet. Failures around the job are logged and leave the launch itself
 * to go on.
 */
#include "platform/windows/WindowsCoreProcess.h"

#include <windows.h>

#include <iterator>
#include <vector>

#include <QDir>
#include <QFileInfo>

#include "utils/Logger.h"

#ifndef PROC_THREAD_ATTRIBUTE_JOB_LIST
#define PROC_THREAD_ATTRIBUTE_JOB_LIST ProcThreadAttributeValue(13, FALSE, TRUE, FALSE)
#endif

// What CreateProcessW reads through QProcess's modifier: it must live until start() returns.
struct WindowsCoreProcess::Creation
{
    // The attribute list lives in the bytes of `attributes` and keeps a pointer to `jobs` instead
    // of a copy, so both must stay in place until the list is deleted.
    STARTUPINFOEXW startup{};
    std::vector<char> attributes;
    HANDLE jobs[1] = {};
    bool listed = false;

    // The destructor's body runs before the members go, so the list is deleted while its bytes
    // still exist.
    ~Creation()
    {
        if (listed)
            DeleteProcThreadAttributeList(startup.lpAttributeList);
    }
};

WindowsCoreProcess::WindowsCoreProcess()
{
    // Unnamed and with default security, so the handle is not inheritable: a core holding a copy
    // would keep the job open after the client has gone.
    _job = CreateJobObjectW(nullptr, nullptr);
    if (!_job) {
        Logger::error(QStringLiteral("Xray: не удалось создать объект задания (ошибка %1)").arg(GetLastError()));
        return;
    }
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    // On failure the job is kept: endAllNow() can still terminate it, only the automatic kill on
    // close is missing.
    if (!SetInformationJobObject(_job, JobObjectExtendedLimitInformation, &limits, sizeof(limits))) {
        Logger::error(QStringLiteral("Xray: объект задания не завершит ядро вместе с клиентом (ошибка %1)")
                          .arg(GetLastError()));
    }
}

WindowsCoreProcess::~WindowsCoreProcess()
{
    if (_job)
        CloseHandle(_job);
}

void WindowsCoreProcess::prepare(QProcess &process)
{
    _creation = std::make_unique<Creation>();
    Creation *creation = _creation.get();
    creation->jobs[0] = _job;
    if (_job) {
        SIZE_T size = 0;
        // This first call is meant to fail: given no buffer, it only reports the size needed for
        // one attribute.
        InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        creation->attributes.resize(size);
        auto *list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(creation->attributes.data());
        creation->listed = size > 0 && InitializeProcThreadAttributeList(list, 1, 0, &size);
        if (creation->listed) {
            creation->startup.lpAttributeList = list;
            if (!UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_JOB_LIST, creation->jobs, sizeof(creation->jobs),
                                           nullptr, nullptr)) {
                DeleteProcThreadAttributeList(list);
                // With `listed` false the destructor does not delete the list a second time, and
                // the modifier below starts the core without it; started() then does the joining.
                creation->listed = false;
                creation->startup.lpAttributeList = nullptr;
            }
        }
    }
    // The lambda runs inside QProcess's start and holds a bare pointer, so `_creation` must not be
    // replaced or reset between prepare() and that start.
    process.setCreateProcessArgumentsModifier([creation](QProcess::CreateProcessArguments *arguments) {
        arguments->flags |= CREATE_NEW_PROCESS_GROUP | CREATE_NO_WINDOW;
        if (!creation->listed)
            return;
        // Qt's start-up information (the standard handles) with the job list beside it.
        creation->startup.StartupInfo = *arguments->startupInfo;
        // The copy brought Qt's size for the plain structure. The larger size, together with the
        // EXTENDED_STARTUPINFO_PRESENT flag, makes Windows read the attribute list that follows
        // StartupInfo.
        creation->startup.StartupInfo.cb = sizeof(STARTUPINFOEXW);
        arguments->startupInfo = &creation->startup.StartupInfo;
        arguments->flags |= EXTENDED_STARTUPINFO_PRESENT;
    });
}

void WindowsCoreProcess::started(QProcess &process)
{
    // The process exists by now, so the start-up data is done with. The modifier goes too, as it
    // still points at what was just freed.
    _creation.reset();
    process.setCreateProcessArgumentsModifier({});
    if (!_job)
        return;
    // Assigning to a job needs the quota and terminate rights; the query right serves
    // IsProcessInJob.
    HANDLE handle = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_SET_QUOTA | PROCESS_TERMINATE, FALSE,
                                DWORD(process.processId()));
    if (!handle) {
        Logger::error(QStringLiteral("Xray: не удалось открыть процесс ядра (ошибка %1)").arg(GetLastError()));
        return;
    }
    BOOL inJob = FALSE;
    if (!IsProcessInJob(handle, _job, &inJob) || !inJob) {
        // Windows before 10 (and Wine) create it outside: it joins now.
        if (!AssignProcessToJobObject(_job, handle))
            Logger::error(QStringLiteral("Xray: ядро не вошло в объект задания (ошибка %1)").arg(GetLastError()));
    }
    CloseHandle(handle);
}

void WindowsCoreProcess::endAllNow()
{
    if (_job && !TerminateJobObject(_job, 1))
        Logger::error(QStringLiteral("Xray: не удалось завершить объект задания ядра (ошибка %1)").arg(GetLastError()));
}

bool WindowsCoreProcess::requestStop(QProcess &process)
{
    // CTRL_BREAK reaches only processes on the caller's console: borrow the core's. A core
    // made without a console (CREATE_NO_WINDOW, as ours are) has none to borrow, and then
    // nothing it would honour reaches it: the caller ends it at once instead of waiting.
    const DWORD pid = DWORD(process.processId());
    // A process can be attached to one console at a time, so the client's own is given up before
    // it borrows another.
    FreeConsole();
    if (!AttachConsole(pid))
        return false;
    SetConsoleCtrlHandler(nullptr, TRUE);
    // The core leads its own process group, whose id equals its pid, so the event is addressed to
    // that group and not to the client's. True says that it was sent, not that the core has
    // stopped.
    const bool sent = GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, pid) != 0;
    FreeConsole();
    SetConsoleCtrlHandler(nullptr, FALSE);
    return sent;
}

bool WindowsCoreProcess::isRunning(qint64 pid)
{
    HANDLE handle = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
    if (!handle)
        return false;
    DWORD exitCode = 0;
    // A process that has ended can still be opened while somebody holds a handle to it, so the
    // exit code decides.
    const bool running = GetExitCodeProcess(handle, &exitCode) && exitCode == STILL_ACTIVE;
    CloseHandle(handle);
    return running;
}

// Windows reuses process ids, so a remembered pid may belong to another program by now; comparing
// the image path as well rules that out.
bool WindowsCoreProcess::isRunningExecutable(qint64 pid, const QString &canonicalPath)
{
    HANDLE handle = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
    if (!handle)
        return false;
    wchar_t buffer[MAX_PATH * 4];
    // On input the capacity in characters (4 × 260 = 1040), on output the length of the path
    // without its terminator.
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
        // Termination is only started here: the call may return before the process is gone.
        TerminateProcess(handle, 1);
        CloseHandle(handle);
    }
}
