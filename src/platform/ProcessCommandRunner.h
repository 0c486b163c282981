/*
 * Holds one time limit, 30 seconds by default, which applies to each run() separately and not to
 * their sum.
 */
#pragma once

#include <chrono>

#include "platform/CommandRunner.h"

// CommandRunner over QProcess.
class ProcessCommandRunner : public CommandRunner
{
public:
    explicit ProcessCommandRunner(std::chrono::milliseconds timeout = std::chrono::seconds(30)) : _timeout(timeout) {}
    QCoro::Task<CommandResult> run(QString program, QStringList arguments) override;

private:
    std::chrono::milliseconds _timeout;
};
