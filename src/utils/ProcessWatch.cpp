/*
 * Waits for a process to leave given states by suspending on its stateChanged signal; both public
 * waits share one loop in whileIn.
 */
#include "utils/ProcessWatch.h"

#include <QDeadlineTimer>
#include <QPointer>

#include "utils/SignalWait.h"

ProcessWatch::ProcessWatch(QProcess &process)
    : _process(process)
{
}

QCoro::Task<bool> ProcessWatch::whileIn(QProcess::ProcessState state, std::chrono::milliseconds timeout, bool orRunning)
{
    // One deadline spans all the rounds, so several state changes cannot stretch the timeout.
    const QDeadlineTimer deadline(timeout);
    // The process may go while it is waited for (its owner went): then the wait ends.
    const QPointer<QProcess> process(&_process);
    const auto waiting = [&] {
        return process && (process->state() == state || (orRunning && process->state() == QProcess::Running));
    };
    while (waiting()) {
        const bool changed = co_await SignalWait(process.data(), &QProcess::stateChanged,
                                                 std::chrono::milliseconds(deadline.remainingTime()));
        if (!changed || !process)
            co_return false;
    }
    // True says only that the state was left: for untilStarted, a start that failed counts too.
    co_return bool(process);
}

QCoro::Task<bool> ProcessWatch::untilStarted(std::chrono::milliseconds timeout)
{
    co_return co_await whileIn(QProcess::Starting, timeout, false);
}

QCoro::Task<bool> ProcessWatch::untilStopped(std::chrono::milliseconds timeout)
{
    // Starting and Running both keep the wait going, so Starting, Running, NotRunning takes two
    // rounds.
    co_return co_await whileIn(QProcess::Starting, timeout, true);
}
