#pragma once

#include "platform/CommandRunner.h"
#include "platform/FileManager.h"

// The freedesktop file manager interface (org.freedesktop.FileManager1.ShowItems on the
// session bus) with the file selected; where no file manager answers it, the folder is
// opened with xdg-open.
class LinuxFileManager : public FileManager
{
public:
    explicit LinuxFileManager(CommandRunner &runner) : _runner(runner) {}

    QCoro::Task<> revealFile(QString path) override;

private:
    CommandRunner &_runner;
};
