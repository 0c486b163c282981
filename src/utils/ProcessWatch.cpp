#include "utils/ProcessWatch.h"

#include <QCoroSignal>
#include <QDeadlineTimer>

ProcessWatch::ProcessWatch(QProcess &process)
    : _process(process)
{
    connect(&process, &QProcess::stateChanged, this, [this](QProcess::ProcessState state) { emit stateChanged(state); });
}

QCoro::Task<bool> ProcessWatch::whileIn(QProcess::ProcessState state, std::chrono::milliseconds timeout, bool orRunning)
{
    const QDeadlineTimer deadline(timeout);
    const auto waiting = [&] {
        return _process.state() == state || (orRunning && _process.state() == QProcess::Running);
    };
    while (waiting()) {
        const auto changed = co_await qCoro(this, &ProcessWatch::stateChanged,
                                            std::chrono::milliseconds(deadline.remainingTime()));
        if (!changed)
            co_return false;
    }
    co_return true;
}

QCoro::Task<bool> ProcessWatch::untilStarted(std::chrono::milliseconds timeout)
{
    co_return co_await whileIn(QProcess::Starting, timeout, false);
}

QCoro::Task<bool> ProcessWatch::untilStopped(std::chrono::milliseconds timeout)
{
    co_return co_await whileIn(QProcess::Starting, timeout, true);
}
