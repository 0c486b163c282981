#pragma once

#include <memory>

#include "services/core/DivertedCore.h"
#include "services/core/xray/XrayCore.h"
#include "services/diversion/SystemProxyDiversion.h"

// The client's core as the program builds it: the Xray runner, with the system proxy as
// the way traffic reaches it, in one object that owns both.
struct ProxiedCoreOptions : XrayCore::Options
{
    QString proxyBackupPath; // empty: ProxySwitch::defaultFilePath()
};

class ProxiedCore : public DivertedCore
{
public:
    using Options = ProxiedCoreOptions;

    ProxiedCore(SystemProxy &proxy, CoreProcessControl &control, const Options &options = {})
        : ProxiedCore(std::make_unique<XrayCore>(control, options),
                      std::make_unique<SystemProxyDiversion>(proxy, control, options.proxyBackupPath))
    {
    }

    std::optional<QString> configPath() const { return _xray->configPath(); }

private:
    ProxiedCore(std::unique_ptr<XrayCore> xray, std::unique_ptr<SystemProxyDiversion> diversion)
        : DivertedCore(*xray, *diversion)
        , _xray(std::move(xray))
        , _diversion(std::move(diversion))
    {
    }

    std::unique_ptr<XrayCore> _xray;
    std::unique_ptr<SystemProxyDiversion> _diversion;
};
