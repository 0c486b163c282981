#include "platform/linux/LinuxCoreProcess.h"

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

#include <QFileInfo>

void LinuxCoreProcess::prepare(QProcess &process)
{
    // The kernel sends the core SIGTERM when the client dies, however it dies. A client
    // that died between fork and prctl is no longer the parent: the child ends at once.
    const pid_t client = ::getpid();
    process.setChildProcessModifier([client] {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != client)
            ::_exit(1);
    });
}

bool LinuxCoreProcess::isRunning(qint64 pid)
{
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

bool LinuxCoreProcess::isRunningExecutable(qint64 pid, const QString &canonicalPath)
{
    if (pid <= 0 || canonicalPath.isEmpty())
        return false;
    const QString executable = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
    return executable == canonicalPath;
}

void LinuxCoreProcess::kill(qint64 pid)
{
    if (pid > 0)
        ::kill(pid_t(pid), SIGKILL);
}
