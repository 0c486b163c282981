#pragma once

#include "services/diversion/Diversion.h"
#include "services/diversion/ProxySwitch.h"

// The desktop's proxy settings pointed at the core's local inbounds (ProxySwitch keeps the
// user's own and puts them back).
class SystemProxyDiversion : public Diversion
{
    Q_OBJECT

public:
    // `backupPath` empty: ProxySwitch::defaultFilePath().
    SystemProxyDiversion(SystemProxy &proxy, CoreProcessControl &control, const QString &backupPath = {},
                         QObject *parent = nullptr);

    QCoro::Task<bool> apply() override { return _switch.switchOn(); }
    bool isEssential() const override { return false; }
    QCoro::Task<bool> release() override { return _switch.switchBack(); }
    QCoro::Task<> recoverAfterCrash() override { return _switch.recoverAfterCrash(); }
    QCoro::Task<> settle() override { return _switch.settle(); }
    bool releaseNow() override { return _switch.switchBackNow(); }
    bool isApplied() const override { return _switch.isOn(); }

private:
    ProxySwitch _switch;
};
