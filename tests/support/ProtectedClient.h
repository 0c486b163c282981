#pragma once

#include <memory>

#include <QDir>
#include <QUrl>

#include "platform/CoreProcessControl.h"
#include "platform/ProtectionHelper.h"
#include "platform/SystemProxy.h"
#include "providers/ProtectionProvider.h"
#include "providers/VpnProvider.h"
#include "services/SettingsService.h"
#include "services/StorageService.h"
#include "services/core/DivertedCore.h"
#include "services/core/HelperCoreProcess.h"
#include "services/core/xray/XrayCore.h"
#include "services/diversion/SystemProxyDiversion.h"
#include "services/diversion/WholeSystemDiversion.h"
#include "support/Await.h"
#include "support/TempSettings.h"

// A client's connection wired as the program wires it (src/main.cpp): the Xray runner,
// whose core the helper runs when the plan asks for protection, the system proxy or
// whole-system mode as the diversion, the connection holder and the kill switch's holder,
// over settings of its own.
struct ProtectedClient
{
    TempSettings files;
    StorageService storage{files.open(), CredentialStore(QStringLiteral("VexloraTest"))};
    SettingsService settings{storage};
    std::unique_ptr<XrayCore> xray;
    std::unique_ptr<SystemProxyDiversion> proxyDiversion;
    std::unique_ptr<WholeSystemDiversion> wholeSystem;
    std::unique_ptr<DivertedCore> core;
    std::unique_ptr<VpnProvider> vpn;
    std::unique_ptr<ProtectionProvider> protection;

    // Its records in `folder`; `checkUrl`: where whole-system mode's first request goes.
    static std::unique_ptr<ProtectedClient> make(CoreProcessControl &control, SystemProxy &proxy, ProtectionHelper &helper,
                                                 const QString &folder, const AppSettings::Changes &changes, const QUrl &checkUrl)
    {
        auto c = std::make_unique<ProtectedClient>();
        await(c->settings.updateSettings(c->settings.settings().copyWith(changes)));
        XrayCore::Options options;
        options.coreRecordPath = QDir(folder).filePath(QStringLiteral("record/core.json"));
        c->xray = std::make_unique<XrayCore>(control, options);
        c->xray->setLauncher([&control, &helper](const RoutingPlan &plan, QObject *parent) -> CoreProcess * {
            if (plan.throughHelper())
                return new HelperCoreProcess(control, helper, plan.blockOutside, plan.lanAccess, parent);
            return new CoreProcess(control, parent);
        });
        c->proxyDiversion =
            std::make_unique<SystemProxyDiversion>(proxy, control, QDir(folder).filePath(QStringLiteral("record/proxy.json")));
        c->wholeSystem = std::make_unique<WholeSystemDiversion>(helper, *c->xray, checkUrl);
        c->core = std::make_unique<DivertedCore>(*c->xray, *c->proxyDiversion);
        c->core->setWholeSystemDiversion(c->wholeSystem.get());
        c->vpn = std::make_unique<VpnProvider>(*c->core, c->settings,
                                               VpnProvider::Options{std::chrono::milliseconds(100), std::chrono::milliseconds(100)});
        c->protection = std::make_unique<ProtectionProvider>(helper, c->settings, *c->vpn);
        return c;
    }
};
