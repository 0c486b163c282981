#pragma once

#include <stdexcept>

#include <QCoroTask>
#include <QString>
#include <QStringList>

// The outcome of a finished command: its exit code and its output as text.
struct CommandResult
{
    int exitCode = 0;
    QString standardOutput;
    QString standardError;
};

// A command could not be run at all (missing program, crash, time-out).
class CommandError : public std::runtime_error
{
public:
    explicit CommandError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

// Runs external commands as child processes with fixed argument lists, never through a
// shell, and waits for them on the event loop.
class CommandRunner
{
public:
    virtual ~CommandRunner() = default;
    // Throws CommandError when the program cannot be started or does not finish in time.
    virtual QCoro::Task<CommandResult> run(QString program, QStringList arguments) = 0;
};
