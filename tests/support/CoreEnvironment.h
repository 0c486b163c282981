#pragma once

#include <memory>

#include <QTemporaryDir>

#include "platform/ProcessCommandRunner.h"
#include "platform/linux/LinuxCoreProcess.h"
#include "platform/linux/LinuxProxyService.h"
#include "services/IpInfoService.h"
#include "support/ProxiedCore.h"
#include "support/ServerCore.h"

// What a test of a whole client needs around its core: a work folder prepared for a real
// client core, GNOME's proxy settings in a keyfile, a server core for the given user ids,
// and the supervisor and IP lookups a client builds on them.
class CoreEnvironment
{
public:
    QTemporaryDir work;
    std::unique_ptr<ServerCore> server;
    ProcessCommandRunner runner;
    std::unique_ptr<LinuxProxyService> proxy;
    LinuxCoreProcess control;

    bool startCore(const QStringList &userIds)
    {
        if (!work.isValid() || !prepareCoreEnvironment(work.path()))
            return false;
        proxy = std::make_unique<LinuxProxyService>(runner, QStringLiteral("GNOME"), true, QString());
        server = std::make_unique<ServerCore>(work.path(), userIds);
        return server->start();
    }

    // The supervisor keeps its records in the work folder.
    std::unique_ptr<ProxiedCore> supervisor()
    {
        ProxiedCore::Options options;
        options.coreRecordPath = work.filePath("record/core.json");
        options.proxyBackupPath = work.filePath("record/proxy.json");
        return std::make_unique<ProxiedCore>(*proxy, control, options);
    }

    // Every lookup answered by `service`.
    static std::unique_ptr<IpInfoService> ipInfo(const QUrl &service)
    {
        IpInfoService::Options options;
        options.ipifyUrl = options.ipEchoUrl = options.geolocationUrl = service;
        return std::make_unique<IpInfoService>(std::make_unique<ProxyHttpClient>(), options);
    }

    QString proxyMode() const
    {
        return await(ProcessCommandRunner().run("gsettings", {"get", "org.gnome.system.proxy", "mode"})).standardOutput.trimmed();
    }
};
