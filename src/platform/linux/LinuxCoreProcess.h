/*
 * Runs the core as an ordinary Linux process: found by name on PATH, stopped with a signal and
 * looked up by pid.
 */
#pragma once

#include <QStandardPaths>

#include "platform/CoreProcessControl.h"

// Processes through /proc and signals.
class LinuxCoreProcess : public CoreProcessControl
{
public:
    QString executableName() const override { return QStringLiteral("xray"); }
    QString systemExecutable() const override { return QStandardPaths::findExecutable(QStringLiteral("xray")); }
    void prepare(QProcess &process) override;
    void started(QProcess &) override {}
    bool requestStop(QProcess &process) override
    {
        // Sends SIGTERM and returns at once, so true means asked, not ended.
        process.terminate();
        return true;
    }
    bool isRunning(qint64 pid) override;
    bool isRunningExecutable(qint64 pid, const QString &canonicalPath) override;
    void kill(qint64 pid) override;
};
