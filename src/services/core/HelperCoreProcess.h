#pragma once

#include "services/core/CoreProcess.h"

class ProtectionHelper;

// The core run by the privileged helper instead of as this client's child: the
// configuration is handed to it (read from the file the connection wrote, which then goes),
// the helper checks it, marks the core's sockets and, with `block`, holds the kill switch
// from before the core starts. The core's end comes as the helper's change of state; its
// last failure line is read then. Stopping leaves the block closed: lifting it is the kill
// switch's business. `helper` must outlive it.
class HelperCoreProcess : public CoreProcess
{
    Q_OBJECT

public:
    HelperCoreProcess(CoreProcessControl &control, ProtectionHelper &helper, bool block, bool lanAccess,
                      QObject *parent = nullptr);
    ~HelperCoreProcess() override;

    QCoro::Task<> start(QString executable, QString configPath) override;
    QCoro::Task<> stop(std::chrono::milliseconds timeout) override;
    void kill() override;
    bool isRunning() const override { return _running; }
    qint64 processId() const override { return 0; }

private:
    QCoro::Task<> checkState();
    void ended(const QString &failure);

    ProtectionHelper &_helper;
    bool _block;
    bool _lanAccess;
    bool _running = false;
    uint _pid = 0;
};
