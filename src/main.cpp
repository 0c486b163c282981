#include <memory>

#include <QApplication>
#include <QCoroTask>
#include <QEventLoop>
#include <QMessageBox>

#include "PlatformImpl.h"
#include "platform/ProcessCommandRunner.h"
#include "providers/ServerProvider.h"
#include "providers/VpnProvider.h"
#include "services/ApiService.h"
#include "services/AuthService.h"
#include "services/IpInfoService.h"
#include "services/SettingsService.h"
#include "services/SplitTunnelingService.h"
#include "services/TrafficStatsService.h"
#include "services/StorageService.h"
#include "services/SubscriptionMonitorService.h"
#include "services/XrayService.h"
#include "ui/MainWindow.h"
#include "utils/DetachedTask.h"
#include "utils/HwidProvider.h"
#include "utils/LogCategories.h"
#include "utils/Logger.h"

namespace {
// The long-lived services, built once here and owned for the life of the process.
struct Services
{
    ProcessCommandRunner commandRunner;
    SystemProxyImpl systemProxy{commandRunner};
    CoreProcessImpl coreProcess;
    XrayService xray{systemProxy, coreProcess};
    std::unique_ptr<QSettings> deviceStore = StorageService::openKeyValueStore();
    HwidProvider hwid{*deviceStore};
    StorageService *storage = nullptr;
    std::unique_ptr<SettingsService> settings;
    std::unique_ptr<ApiService> api;
    std::unique_ptr<AuthService> auth;
    std::unique_ptr<SubscriptionMonitorService> monitor;
    std::unique_ptr<ServerProvider> servers;
    IpInfoService ipInfo{std::make_unique<ProxyHttpClient>()};
    std::unique_ptr<SplitTunnelingService> splitTunneling;
    TrafficStatsService trafficStats;
    std::unique_ptr<VpnProvider> vpn;
};

QCoro::Task<> startUp(Services &services, MainWindow &window)
{
    Logger::info(QStringLiteral("GeodataManager: Not Android, skipping initialization"));
    co_await services.xray.cleanupOrphanedCore();
    co_await services.hwid.init();
    qCInfo(lcStartup) << "device identifier ready";

    window.centreOnScreen();
    window.show();
    window.activateWindow();

    try {
        services.storage = co_await StorageService::initialize();
        services.settings = std::make_unique<SettingsService>(*services.storage);
        services.api = std::make_unique<ApiService>([&hwid = services.hwid] { return hwid.hwid(); });
        services.auth = std::make_unique<AuthService>(*services.api, *services.storage);
        services.monitor = std::make_unique<SubscriptionMonitorService>(*services.auth);
        services.servers = std::make_unique<ServerProvider>(*services.storage, *services.auth);
        services.splitTunneling = std::make_unique<SplitTunnelingService>(*services.storage);
        services.vpn = std::make_unique<VpnProvider>(services.xray, *services.settings, *services.splitTunneling,
                                                     services.ipInfo);
        services.vpn->attachTrafficStats(&services.trafficStats);
        qCInfo(lcStartup) << "services ready";
    } catch (const std::exception &e) {
        qCCritical(lcStartup) << "Failed to initialize services:" << e.what();
        throw;
    }
}
// Leaves no core running and no system proxy pointing at one: through the connection
// holder once it exists (it waits for a connect under way), else the supervisor.
QCoro::Task<> shutDown(XrayService *xray, VpnProvider *vpn, QEventLoop *loop, bool *done)
{
    if (vpn)
        co_await vpn->disconnectWhenIdle();
    else
        co_await xray->disconnect();
    *done = true;
    loop->quit();
}
} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Vexlora"));
    QCoreApplication::setApplicationName(QStringLiteral("Vexlora"));
    LogCategories::configure();

    // Signals (Ctrl+C, kill, the session ending) take the window's exit path below.
    TerminationRequestsImpl termination;
    QObject::connect(&termination, &TerminationRequests::requested, &app, [](const QString &reason) {
        Logger::info(QStringLiteral("Завершение работы по запросу системы: ") + reason);
        QCoreApplication::quit();
    });
    if (!termination.install())
        qCWarning(lcStartup) << "termination signals are not handled";

    Services services;
    MainWindow window;
    DetachedTask::start(startUp(services, window), QStringLiteral("Ошибка запуска приложения"),
                        [&window](const QString &error) {
                            QMessageBox::critical(&window, QStringLiteral("Vexlora"),
                                                  QStringLiteral("Не удалось запустить приложение: ") + error);
                            QCoreApplication::exit(1);
                        });
    const int result = app.exec();
    if (services.xray.status() != VpnStatus::disconnected) {
        QEventLoop loop;
        bool done = false;
        auto stopping = shutDown(&services.xray, services.vpn.get(), &loop, &done);
        if (!done)
            loop.exec();
    }
    services.ipInfo.dispose();
    termination.exitPathFinished();
    return result;
}
