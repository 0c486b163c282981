#pragma once

#include "platform/CommandRunner.h"
#include "platform/FileManager.h"

// Explorer with the file selected: `explorer.exe /select, <path>`, by its full path in the
// Windows folder (a bare name is looked for in the program's and the current folder
// first); its exit code is not looked at (Explorer answers 1 even when it worked).
class WindowsFileManager : public FileManager
{
public:
    explicit WindowsFileManager(CommandRunner &runner) : _runner(runner) {}

    QCoro::Task<> revealFile(QString path) override;

    static QString explorerPath();

private:
    CommandRunner &_runner;
};
