#pragma once

#include <QProcess>
#include <QString>

// What the core supervisor needs from the operating system about processes.
class CoreProcessControl
{
public:
    virtual ~CoreProcessControl() = default;

    // The core's file name: "xray.exe" on Windows, "xray" elsewhere.
    virtual QString executableName() const = 0;
    // Where the system keeps a core of its own, searched after the application's places
    // (Linux: `xray` on the PATH, where Linux users install it). Empty when none.
    virtual QString systemExecutable() const { return {}; }
    // Before start: the child must end with the client, even when the client crashes.
    virtual void prepare(QProcess &process) = 0;
    // Right after a successful start.
    virtual void started(QProcess &process) = 0;
    // Asks the core to stop in a way it honours (it is killed later if it does not). False
    // when the request cannot reach it at all: waiting then only delays the kill.
    virtual bool requestStop(QProcess &process) = 0;
    // Whether a process with this id is running at all.
    virtual bool isRunning(qint64 pid) = 0;
    // Whether a process with this id runs the executable at `canonicalPath`.
    virtual bool isRunningExecutable(qint64 pid, const QString &canonicalPath) = 0;
    virtual void kill(qint64 pid) = 0;
    // Ends every core this client started, at once and without waiting: the desktop session
    // is ending and the process with it. Nothing where the platform's session end leaves
    // time for the ordinary stop.
    virtual void endAllNow() {}
};
