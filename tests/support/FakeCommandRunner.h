#pragma once

#include <functional>

#include <QList>

#include "platform/CommandRunner.h"

// Records every command and answers from a handler; by default every command succeeds
// with no output.
class FakeCommandRunner : public CommandRunner
{
public:
    using Handler = std::function<CommandResult(const QStringList &command)>; // program first

    QList<QStringList> commands;
    Handler handler = [](const QStringList &) { return CommandResult{}; };

    QCoro::Task<CommandResult> run(QString program, QStringList arguments) override
    {
        QStringList command = QStringList{program} + arguments;
        commands.append(command);
        co_return handler(command);
    }
};
