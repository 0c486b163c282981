#include <memory>

#include <QApplication>
#include <QProcess>
#include <QCoroTask>
#include <QDesktopServices>
#include <QEventLoop>
#include <QIcon>
#include <QMessageBox>
#include <QTextStream>

#include "utils/BuildSettings.h"
#include "PlatformImpl.h"
#include "platform/InstanceName.h"
#include "platform/ProcessCommandRunner.h"
#include "providers/Session.h"
#include "providers/VpnProvider.h"
#include "services/ApiService.h"
#include "services/AuthService.h"
#include "services/IpInfoService.h"
#include "services/SettingsService.h"
#include "services/SingleInstance.h"
#include "services/StartupSequence.h"
#include "services/StorageService.h"
#include "services/SubscriptionMonitorService.h"
#include "services/TrafficStatsService.h"
#include "services/UpdateService.h"
#include "services/RealDelayService.h"
#include "services/core/DivertedCore.h"
#include "services/core/xray/XrayCore.h"
#include "services/diversion/PerAppRouting.h"
#include "services/diversion/SystemProxyDiversion.h"
#include "services/diversion/WholeSystemDiversion.h"
#include "services/core/HelperCoreProcess.h"
#include "providers/ProtectionProvider.h"
#include "ui/ForceUpdateApp.h"
#include "ui/MainWindow.h"
#include "ui/MyApp.h"
#include "ui/screens/LoadingScreen.h"
#include "ui/services/LanguageController.h"
#include "ui/services/TrayService.h"
#include "ui/theme/ThemeController.h"
#include "ui/utils/AssetPaths.h"
#include "utils/DetachedTask.h"
#include "utils/FrameworkErrorHook.h"
#include "utils/HwidProvider.h"
#include "utils/LogCategories.h"
#include "utils/Logger.h"

namespace {
// The long-lived services, built once by the start-up and owned for the life of the
// process, and the session that wires the holders on them.
struct Services
{
    ProcessCommandRunner commandRunner;
    SystemProxyImpl systemProxy{commandRunner};
    CoreProcessImpl coreProcess;
    ProtectionHelperImpl protectionHelper;
    XrayCore xray{coreProcess};
    SystemProxyDiversion proxyDiversion{systemProxy, coreProcess};
    WholeSystemDiversion wholeSystem{protectionHelper, xray};
    // The one core of the process as everything above it knows it: the core and the way
    // traffic reaches it.
    DivertedCore core{xray, proxyDiversion};
    RealDelayService realDelay{coreProcess};
    std::unique_ptr<QSettings> deviceStore = StorageService::openKeyValueStore();
    HwidProvider hwid{*deviceStore};
    StorageService *storage = nullptr;
    std::unique_ptr<SettingsService> settings;
    std::unique_ptr<ApiService> api;
    std::unique_ptr<AuthService> auth;
    std::unique_ptr<PerAppRouting> perAppRouting;
    IpInfoService ipInfo{std::make_unique<ProxyHttpClient>()};
    std::unique_ptr<SubscriptionMonitorService> monitor;
    TrafficStatsService trafficStats;
    FileManagerImpl fileManager{commandRunner};
    AutoStartImpl autoStart;
    SystemEventsImpl systemEvents;
    std::unique_ptr<Session> session;
};

QCoro::Task<UpdateCheckResult> checkForUpdate()
{
    UpdateService updates;
    const UpdateCheckResult result = co_await updates.checkForUpdate();
    updates.dispose();
    co_return result;
}

// `toTray`: started at login; the window stays hidden unless something needs it.
StartupSequence::Steps startUpSteps(Services &services, ThemeController &theme, LanguageController &language, MainWindow &window, TrayService &tray, MyApp *&root,
                                    bool toTray)
{
    StartupSequence::Steps steps;
    steps.cleanupOrphanedCore = [&services] { return services.core.recoverAfterCrash(); };
    steps.initDeviceId = [&services] { return services.hwid.init(); };
    steps.showWindow = [&window, toTray] {
        // A small progress indicator while the update check runs.
        window.setCentralWidget(new LoadingScreen);
        window.placeOnScreen();
        if (!toTray)
            window.showAndFocus();
    };
    steps.installErrorHooks = [] { FrameworkErrorHook::install(); };
    steps.checkForUpdate = [] { return checkForUpdate(); };
    steps.runForceUpdateApp = [&window](UpdateInfo info) {
        window.showAndFocus();
        ForceUpdateApp::run(window, std::move(info), [](const QUrl &url) { return QDesktopServices::openUrl(url); });
    };
    steps.openStorage = [&services]() -> QCoro::Task<> {
        return [](Services *owner) -> QCoro::Task<> { owner->storage = co_await StorageService::initialize(); }(&services);
    };
    steps.buildServices = [&services, &theme, &language] {
        services.settings = std::make_unique<SettingsService>(*services.storage);
        theme.follow(*services.settings);
        language.follow(*services.settings);
        services.settings->setAutoStart(&services.autoStart);
        services.api = std::make_unique<ApiService>([&hwid = services.hwid] { return hwid.hwid(); });
        services.auth = std::make_unique<AuthService>(*services.api, *services.storage);
        services.perAppRouting = std::make_unique<PerAppRouting>(*services.storage);
        services.core.setPerAppRouting(services.perAppRouting.get());
        // The kill switch and whole-system mode: the privileged helper runs the core.
        services.xray.setLauncher([&services](const RoutingPlan &plan, QObject *parent) -> CoreProcess * {
            // Without the helper such a plan fails with its reason rather than connect
            // unprotected.
            if (plan.throughHelper())
                return new HelperCoreProcess(services.coreProcess, services.protectionHelper, plan.blockOutside,
                                             plan.lanAccess, parent);
            return new CoreProcess(services.coreProcess, parent);
        });
        services.core.setWholeSystemDiversion(&services.wholeSystem);
        services.monitor = std::make_unique<SubscriptionMonitorService>(*services.auth);
        services.systemEvents.install();
        Session::Options options;
        // A restart after an update, made while connected, connects again.
        options.connectAtStart = QCoreApplication::arguments().contains(QLatin1String(SingleInstance::reconnectArgument));
        services.session = std::make_unique<Session>(Session::Services{
            *services.storage, *services.settings, *services.auth, services.core,
            services.ipInfo, *services.monitor, &services.trafficStats, &services.systemEvents, &services.realDelay,
            &services.protectionHelper},
            options);
        if (ProtectionProvider *protection = services.session->protection())
            DetachedTask::start(protection->start(), QStringLiteral("Блокировка интернета без VPN"));
    };
    steps.runRoot = [&services, &window, &tray, &root] {
        root = new MyApp(*services.session, &services.fileManager, window, tray);
        window.setCentralWidget(root);
    };

    return steps;
}

// Leaves no core running and no system proxy pointing at one: through the connection
// holder once it exists (it waits for a connect under way), else the supervisor.
QCoro::Task<> shutDown(DivertedCore *core, Session *session, QEventLoop *loop, bool *done)
{
    if (session)
        co_await session->connection().disconnectWhenIdle();
    else
        co_await core->disconnect();
    // A start-up recovery of the user's proxy may still be writing it.
    co_await core->settle();
    if (ProtectionProvider *protection = session ? session->protection() : nullptr)
        co_await protection->leave();
    *done = true;
    loop->quit();
}
constexpr const char *forgetArgument = "--forget";
constexpr const char *restoreNetworkArgument = "--restore-network";

// `vexlora --restore-network`: the sure way back, from a terminal. A running client takes
// its way out first; then the helper lets go of everything it holds (the block, the
// whole-system route, its core; polkit asks as for any other change), and the proxy
// settings a crashed run left pointing at the core are put back.
int restoreNetwork(int argc, char *argv[])
{
    // No window, so no display needed: it works from a bare terminal too.
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Vexlora"));
    QCoreApplication::setApplicationName(QStringLiteral("Vexlora"));
    SingleInstance instance(InstanceName::forThisSession());
    QTextStream out(stdout);
    if (instance.askToQuit(30000))
        out << "The running client has quit.\n";
    ProtectionHelperImpl helper;
    bool ok = true;
    if (helper.isRunning()) {
        const ProtectionHelper::Reply reply = QCoro::waitFor(helper.restore());
        ok = reply.ok;
        out << (reply.ok ? QStringLiteral("Blocking and whole-system rules removed.\n")
                         : QStringLiteral("The helper refused: %1\n").arg(reply.error));
    } else {
        out << "No blocking or whole-system rules are held.\n";
    }
    ProcessCommandRunner runner;
    SystemProxyImpl proxy{runner};
    CoreProcessImpl control;
    SystemProxyDiversion proxyDiversion{proxy, control};
    QCoro::waitFor(proxyDiversion.recoverAfterCrash());
    out << "Proxy settings checked.\n";
    out.flush();
    return ok ? 0 : 1;
}
} // namespace

int main(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], restoreNetworkArgument) == 0)
            return restoreNetwork(argc, argv);
    }
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Vexlora"));
    QCoreApplication::setApplicationName(QStringLiteral("Vexlora"));
    // The window's class (X11) and app id (Wayland) name the desktop entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("vexlora"));
    QCoreApplication::setApplicationVersion(
        BuildSettings::text(BuildSettings::appVersion));
    QApplication::setWindowIcon(QIcon(AssetPaths::appIcon())); // dialogs and every window
    // The window hides to the tray and dialogs close while it is hidden: the application
    // ends only through the window's exit path.
    QApplication::setQuitOnLastWindowClosed(false);
    LogCategories::configure();

    // One client per user session: a later start hands its wish to the running one, before
    // this one touches the core, the proxy or the window.
    const bool toTray = QCoreApplication::arguments().contains(QLatin1String(AutoStart::minimizedArgument));
    SingleInstance instance(InstanceName::forThisSession());
    // `vexlora --quit` (an uninstaller, a script): the running client takes its way out,
    // and this start ends once it has, without starting a client of its own.
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.contains(QLatin1String(SingleInstance::quitArgument))) {
        if (arguments.contains(QLatin1String(SingleInstance::reportArgument)))
            return SingleInstance::reportExitCode(instance.askToQuitAndReport(30000));
        return instance.askToQuit(30000) ? 0 : 1;
    }
    // `vexlora --forget` (the uninstaller, when asked to remove the settings and data, after
    // the client has quit): the access key leaves the credential store; the uninstaller
    // removes the settings and the data folder itself.
    if (arguments.contains(QLatin1String(forgetArgument)))
        return QCoro::waitFor(StorageService::forgetAccessKey()) ? 0 : 1;
    // `vexlora --updated` (the .deb's postinst after an upgrade, as each user whose client
    // runs): the running client is told, and nothing starts.
    if (arguments.contains(QLatin1String(SingleInstance::updatedArgument)))
        return instance.tell(SingleInstance::updated) ? 0 : 1;
    if (!instance.claim(toTray ? SingleInstance::nothing : SingleInstance::showWindow))
        return 0;
    // Every way of ending the client leads to the one way out below, once: a request that
    // comes while it runs (a second Ctrl+C, SIGTERM again) only logs, since ending the event
    // loop again would cut the way out short and leave the proxy pointing at a dead core.
    bool leaving = false;
    const auto leave = [&leaving](const QString &reason) {
        if (leaving) {
            Logger::info(QStringLiteral("Already on the way out; ignored: ") + reason);
            return;
        }
        leaving = true;
        // exit(), not quit(): Qt 6's quit() first asks every window to close, and a
        // signed-in window refuses (it offers the tray instead).
        QCoreApplication::exit(0);
    };
    // Signals (Ctrl+C, kill, the session ending) take the window's exit path below.
    TerminationRequestsImpl termination;
    QObject::connect(&termination, &TerminationRequests::requested, &app, [&leave](const QString &reason) {
        Logger::info(QStringLiteral("Завершение работы по запросу системы: ") + reason);
        leave(reason);
    });
    if (!termination.install())
        qCWarning(lcStartup) << "termination signals are not handled";

    // The look and the language are known before the first frame: the stored choices and
    // the desktop's scheme.
    SystemColorSchemeImpl colorScheme;
    Services services;
    const AppSettings stored = StorageService::readSettings(*services.deviceStore);
    ThemeController theme(app, colorScheme, stored.theme());
    LanguageController language(stored.language());
    // Where the system ends the process without waiting for the way out below.
    termination.setSessionEndWork([&services] {
        Logger::info(QStringLiteral("Завершение работы по запросу системы: конец сеанса"));
        services.core.endSessionNow();
    });
    MainWindow window;
    TrayService tray(window);
    QObject::connect(&window, &MainWindow::destroyRequested, &app, [&leave] { leave(QStringLiteral("window")); });
    QObject::connect(&instance, &SingleInstance::showRequested, &window, &MainWindow::showAndFocus);
    QObject::connect(&instance, &SingleInstance::quitRequested, &app, [&leave, &instance, &window] {
        instance.setWindowShownAtQuit(window.isVisible());
        leave(QStringLiteral("--quit"));
    });
    // A new version installed under this one: restarted on the user's word, connected
    // again if it was, in the tray if its window was hidden.
    QStringList restartArguments;
    bool restart = false;
    MyApp *root = nullptr;
    DetachedTask::start(
        [](StartupSequence::Steps steps) -> QCoro::Task<> { co_await StartupSequence::run(std::move(steps)); }(
            startUpSteps(services, theme, language, window, tray, root, toTray)),
        QStringLiteral("Ошибка запуска приложения"), [&window](const QString &error) {
            QMessageBox::critical(&window, QStringLiteral("Vexlora"), QCoreApplication::translate("main", "Не удалось запустить приложение: ") + error);
            QCoreApplication::exit(1);
        });
    QObject::connect(&instance, &SingleInstance::updateInstalled, &app, [&] {
        if (!root)
            return;
        root->offerRestartAfterUpdate([&] {
            const bool connected = services.session && services.session->connection().isConnected();
            restartArguments.clear();
            if (connected)
                restartArguments << QLatin1String(SingleInstance::reconnectArgument);
            if (!window.isVisible())
                restartArguments << QLatin1String(AutoStart::minimizedArgument);
            restart = true;
            leave(QStringLiteral("restart after an update"));
        });
    });
    const int result = app.exec();
    leaving = true; // however the loop ended

    // The one way out, whatever ended the loop: the core stopped and the user's proxy back.
    services.realDelay.cancel(); // a measuring core ends at once
    {
        QEventLoop loop;
        bool done = false;
        auto stopping = shutDown(&services.core, services.session.get(), &loop, &done);
        if (!done)
            loop.exec();
    }
    services.core.restoreNow();
    tray.dispose();
    delete root;
    services.session.reset();
    services.ipInfo.dispose();
    termination.exitPathFinished();
    instance.quitFinished();
    if (restart) {
        // The way out is done (no core, the user's proxy back): the new version starts.
        instance.release();
        if (!QProcess::startDetached(QCoreApplication::applicationFilePath(), restartArguments))
            Logger::error(QStringLiteral("Restart after an update: the new version did not start"));
    }
    return result;
}
