/*
 * Waits on a QProcess by following its stateChanged signal until the state is no longer one being
 * waited out. Both public waits share whileIn() and differ only in whether Running counts as still
 * waiting.
 */
#include "utils/ProcessWatch.h"

#include <QDeadlineTimer>

#include "utils/SignalWait.h"

ProcessWatch::ProcessWatch(QProcess &process)
    : _process(process)
{
}

QCoro::Task<bool> ProcessWatch::whileIn(QProcess::ProcessState state, std::chrono::milliseconds timeout, bool orRunning)
{
    // One deadline spans all state changes, so going from Starting to Running does not restart the
    // time-out.
    const QDeadlineTimer deadline(timeout);
    const auto waiting = [&] {
        return _process.state() == state || (orRunning && _process.state() == QProcess::Running);
    };
    while (waiting()) {
        const bool changed = co_await SignalWait(&_process, &QProcess::stateChanged,
                                                 std::chrono::milliseconds(deadline.remainingTime()));
        if (!changed)
            co_return false;
    }
    co_return true;
}

QCoro::Task<bool> ProcessWatch::untilStarted(std::chrono::milliseconds timeout)
{
    // A failed start also leaves Starting, for NotRunning, so true does not prove that the process
    // runs.
    co_return co_await whileIn(QProcess::Starting, timeout, false);
}

QCoro::Task<bool> ProcessWatch::untilStopped(std::chrono::milliseconds timeout)
{
    co_return co_await whileIn(QProcess::Starting, timeout, true);
}
