#pragma once

#include <chrono>

#include <QCoroTask>
#include <QProcess>

// Lets a coroutine wait for a child process to start or to end, returning at once when
// the program cannot be started (QCoro's own waits then sit out their whole time-out).
// `process` must outlive the watch.
class ProcessWatch
{
public:
    explicit ProcessWatch(QProcess &process);

    // Waits while the process is starting; false on time-out.
    QCoro::Task<bool> untilStarted(std::chrono::milliseconds timeout);
    // Waits until the process is not running; false on time-out.
    QCoro::Task<bool> untilStopped(std::chrono::milliseconds timeout);

private:
    QCoro::Task<bool> whileIn(QProcess::ProcessState state, std::chrono::milliseconds timeout, bool orRunning);

    QProcess &_process;
};
