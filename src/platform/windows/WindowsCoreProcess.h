#pragma once

#include <memory>

#include "platform/CoreProcessControl.h"

// Processes through the Win32 API: the core runs in its own process group (so that it
// can be sent CTRL_BREAK, which a console program honours, unlike WM_CLOSE) and inside a
// job object that kills it when the client's last handle closes. The core is created in
// the job (PROC_THREAD_ATTRIBUTE_JOB_LIST), so that no moment exists in which a crash of
// the client would leave it running; where Windows cannot do that, it joins right after.
class WindowsCoreProcess : public CoreProcessControl
{
public:
    WindowsCoreProcess();
    ~WindowsCoreProcess() override;

    QString executableName() const override { return QStringLiteral("xray.exe"); }
    void prepare(QProcess &process) override;
    void started(QProcess &process) override;
    bool requestStop(QProcess &process) override;
    bool isRunning(qint64 pid) override;
    bool isRunningExecutable(qint64 pid, const QString &canonicalPath) override;
    void kill(qint64 pid) override;
    // Terminates the job, and the core with it.
    void endAllNow() override;

private:
    void *_job = nullptr; // HANDLE
    struct Creation;
    std::unique_ptr<Creation> _creation; // between prepare() and started()
};
