#include "platform/ProcessCommandRunner.h"

#include <QCoroSignal>
#include <QDeadlineTimer>
#include <QProcess>

QCoro::Task<CommandResult> ProcessCommandRunner::run(QString program, QStringList arguments)
{
    QProcess process;
    process.start(program, arguments);
    // Wait on state changes rather than finished(): a program that cannot start goes
    // back to NotRunning without ever finishing.
    const QDeadlineTimer deadline(_timeout);
    while (process.state() != QProcess::NotRunning) {
        const auto changed = co_await qCoro(&process, &QProcess::stateChanged,
                                            std::chrono::milliseconds(deadline.remainingTime()));
        if (!changed) {
            process.kill();
            process.waitForFinished(1000);
            throw CommandError(program + QStringLiteral(" did not finish in time"));
        }
    }
    if (process.error() == QProcess::FailedToStart)
        throw CommandError(QStringLiteral("cannot run ") + program + QStringLiteral(": ") + process.errorString());
    if (process.exitStatus() == QProcess::CrashExit)
        throw CommandError(program + QStringLiteral(" crashed"));
    co_return CommandResult{process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                            QString::fromUtf8(process.readAllStandardError())};
}
