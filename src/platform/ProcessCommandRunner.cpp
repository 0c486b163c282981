/*
 * Runs one child process per call and suspends the coroutine until it stops or the timeout passes.
 * A non-zero exit code is a normal result for the caller to judge; only a time-out, a failed start
 * or a crash throws.
 */
#include "platform/ProcessCommandRunner.h"

#include <QProcess>

#include "utils/ProcessWatch.h"
#include "utils/Utf8.h"

QCoro::Task<CommandResult> ProcessCommandRunner::run(QString program, QStringList arguments)
{
    QProcess process;
    ProcessWatch watch(process);
    process.start(program, arguments);
    const bool stopped = co_await watch.untilStopped(_timeout);
    if (!stopped) {
        process.kill();
        // Blocks for at most one second, so that the killed child can be reaped before process is
        // destroyed.
        process.waitForFinished(1000);
        throw CommandError(program + QStringLiteral(" did not finish in time"));
    }
    if (process.error() == QProcess::FailedToStart)
        throw CommandError(QStringLiteral("cannot run ") + program + QStringLiteral(": ") + process.errorString());
    if (process.exitStatus() == QProcess::CrashExit)
        throw CommandError(program + QStringLiteral(" crashed"));
    co_return CommandResult{process.exitCode(), Utf8::toText(process.readAllStandardOutput()),
                            Utf8::toText(process.readAllStandardError())};
}
