#pragma once

#include "platform/CommandRunner.h"
#include "platform/FileManager.h"

// Explorer with the file selected: `explorer.exe /select, <path>`; its exit code is not
// looked at (Explorer answers 1 even when it worked).
class WindowsFileManager : public FileManager
{
public:
    explicit WindowsFileManager(CommandRunner &runner) : _runner(runner) {}

    QCoro::Task<> revealFile(QString path) override;

private:
    CommandRunner &_runner;
};
