#include <QApplication>
#include <QMenu>
#include <QDir>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "platform/ProcessCommandRunner.h"
#include "platform/linux/LinuxCoreProcess.h"
#include "platform/linux/LinuxProxyService.h"
#include "providers/AuthProvider.h"
#include "providers/ServerProvider.h"
#include "providers/VpnProvider.h"
#include "services/IpInfoService.h"
#include "services/SettingsService.h"
#include "services/SplitTunnelingService.h"
#include "services/SubscriptionMonitorService.h"
#include "services/XrayService.h"
#include "support/AccountFixture.h"
#include "support/AppLog.h"
#include "support/ServerCore.h"
#include "ui/ExitDialog.h"
#include "ui/MainNavigator.h"
#include "ui/MainWindow.h"
#include "ui/MyApp.h"
#include "ui/ScreenBuilder.h"
#include "ui/screens/KeyInputScreen.h"
#include "ui/screens/LoadingScreen.h"
#include "ui/screens/SplitTunnelingScreen.h"
#include "ui/services/TrayService.h"
#include "ui/theme/AppTheme.h"
#include "ui/utils/AssetPaths.h"

using namespace std::chrono_literals;

class TestMyApp : public QObject
{
    Q_OBJECT

    QTemporaryDir work;
    std::unique_ptr<ServerCore> server;
    ProcessCommandRunner runner;
    std::unique_ptr<LinuxProxyService> proxy;
    LinuxCoreProcess control;

    // A whole client on the fake service and a real core, as the start-up builds it.
    struct Client
    {
        AccountFixture account;
        SettingsService settings{account.storage};
        SplitTunnelingService splitTunneling{account.storage};
        std::unique_ptr<XrayService> xray;
        std::unique_ptr<IpInfoService> ipInfo;
        SubscriptionMonitorService monitor{*account.auth, 5s, 60s};
        MainWindow window;
        TrayService tray{window};
        std::unique_ptr<MyApp> app;
        QSignalSpy destroyed{&window, &MainWindow::destroyRequested};

        ~Client()
        {
            if (app && app->existingVpnProvider())
                await(app->existingVpnProvider()->disconnectWhenIdle());
            app.reset();
            tray.dispose();
        }
    };

    std::unique_ptr<Client> client(bool signedIn, const std::function<void(Client &)> &before = {})
    {
        auto c = std::make_unique<Client>();
        if (before)
            before(*c);
        c->account.service.setAccount(AccountFixture::activeKey,
                                      FakeVexloraService::subscription(true, true, "ACTIVE", {server->link(0, "A")}));
        if (signedIn)
            await(c->account.auth->login(AccountFixture::activeKey));
        XrayService::Options xrayOptions;
        xrayOptions.coreRecordPath = work.filePath("record/core.json");
        xrayOptions.proxyBackupPath = work.filePath("record/proxy.json");
        c->xray = std::make_unique<XrayService>(*proxy, control, xrayOptions);
        IpInfoService::Options ipOptions;
        ipOptions.ipifyUrl = ipOptions.ipEchoUrl = ipOptions.geolocationUrl = c->account.service.baseUrl();
        c->ipInfo = std::make_unique<IpInfoService>(std::make_unique<ProxyHttpClient>(), ipOptions);
        c->window.show();
        c->app = std::make_unique<MyApp>(MyApp::Services{c->account.storage, c->settings, *c->account.auth, *c->xray,
                                                         c->splitTunneling, *c->ipInfo, c->monitor, nullptr},
                                         c->window, c->tray, MyApp::Options{100ms, 100ms, 300ms});
        c->window.setCentralWidget(c->app.get()); // deleted by the client before the window
        return c;
    }

    static ExitDialog *openDialog()
    {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *dialog = qobject_cast<ExitDialog *>(widget); dialog && dialog->isVisible())
                return dialog;
        return nullptr;
    }

    QString proxyMode() const
    {
        return await(ProcessCommandRunner().run("gsettings", {"get", "org.gnome.system.proxy", "mode"})).standardOutput.trimmed();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(work.isValid());
        QVERIFY(prepareCoreEnvironment(work.path()));
        AssetPaths::setBaseDir(QStringLiteral(VEXLORA_SOURCE_DIR));
        AppTheme::apply(*qApp);
        proxy = std::make_unique<LinuxProxyService>(runner, QStringLiteral("GNOME"), QStringLiteral("gsettings"), QString());
        server = std::make_unique<ServerCore>(work.path(), QStringList{"d3b5c2a4-1f5e-4c8b-9a7d-0e6f5a4b3c21"});
        QVERIFY(server->start());
    }

    void signedOutStartShowsTheKeyScreenAndClosesAtOnce()
    {
        auto c = client(false);
        QTRY_VERIFY(qobject_cast<KeyInputScreen *>(c->app->currentPage()));
        QVERIFY(!c->app->navigator());
        QVERIFY(!c->window.preventClose());
        c->window.close();
        QCOMPARE(c->destroyed.count(), 1);
        QVERIFY(!openDialog());
    }

    void signedInStartShowsProgressThenTheNavigatorWithItsTabs()
    {
        auto c = client(true);
        QVERIFY(qobject_cast<LoadingScreen *>(c->app->currentPage()));
        QTRY_VERIFY(c->app->navigator());
        MainNavigator *navigator = c->app->navigator();
        QVERIFY(c->window.preventClose());
        QCOMPARE(navigator->currentTab(), 0);
        QStringList labels;
        for (int i = 0; i < 4; ++i)
            labels << navigator->tabButton(i)->text();
        QCOMPARE(labels, (QStringList{"Главная", "Серверы", "Статус", "Настройки"}));

        // Tabs are kept alive: switching shows the same widget again.
        QWidget *home = navigator->tab(0);
        QTest::mouseClick(navigator->tabButton(2), Qt::LeftButton);
        QCOMPARE(navigator->currentTab(), 2);
        QVERIFY(navigator->tab(2)->isVisible());
        QVERIFY(navigator->tabButton(2)->isChecked() && !navigator->tabButton(0)->isChecked());
        QTest::mouseClick(navigator->tabButton(0), Qt::LeftButton);
        QCOMPARE(navigator->tab(0), home);

        // Closing before the tray is up is ignored.
        if (!navigator->isCloseHandlerRegistered()) {
            c->window.close();
            QVERIFY(!openDialog());
            QCOMPARE(c->destroyed.count(), 0);
        }
        QTRY_VERIFY(navigator->isCloseHandlerRegistered());
        QVERIFY(c->tray.isInitialized());
        QVERIFY(appLog().contains("[INFO] [Tray] Initialized"));
        // The servers were refreshed and monitoring started after the first frame.
        QTRY_VERIFY(c->app->serverProvider().hasServers());
        QTRY_VERIFY(c->monitor.isMonitoring());

        QVERIFY(c->window.grab().save(QDir(QCoreApplication::applicationDirPath()).filePath("screenshot-navigator.png")));

        // "Список серверов..." in the tray opens the servers tab.
        await(c->tray.onTrayMenuItemClick("servers"));
        QCOMPARE(navigator->currentTab(), 1);
    }

    void exitDialogMinimisesOrExits()
    {
        auto c = client(true);
        QTRY_VERIFY(c->app->navigator() && c->app->navigator()->isCloseHandlerRegistered());
        c->window.close();
        QTRY_VERIFY(openDialog());
        ExitDialog *dialog = openDialog();
        QCOMPARE(dialog->windowTitle(), "Закрыть приложение?");
        QPushButton *minimise = dialog->findChild<QPushButton *>("minimiseButton");
        QPushButton *exit = dialog->findChild<QPushButton *>("exitButton");
        QCOMPARE(minimise->text(), "Свернуть в трей");
        QCOMPARE(exit->text(), "Выйти");
        QTest::mouseClick(minimise, Qt::LeftButton);
        // Without a tray host (offscreen) the window goes to the taskbar instead.
        QTRY_VERIFY(!c->window.isVisible() || c->window.isMinimized());
        QCOMPARE(c->destroyed.count(), 0);

        c->window.showAndFocus();
        c->window.close();
        QTRY_VERIFY(openDialog());
        QTest::keyClick(openDialog(), Qt::Key_Escape); // no answer: minimise
        QTRY_VERIFY(!c->window.isVisible() || c->window.isMinimized());
        QCOMPARE(c->destroyed.count(), 0);

        c->window.showAndFocus();
        c->window.close();
        QTRY_VERIFY(openDialog());
        QTest::mouseClick(openDialog()->findChild<QPushButton *>("exitButton"), Qt::LeftButton);
        QTRY_COMPARE(c->destroyed.count(), 1);
        QVERIFY(!c->tray.isInitialized());
        QVERIFY(appLog().contains("[INFO] [App] Выход из приложения..."));
    }

    void exitWhileConnectedDisconnectsAndPausesFirst()
    {
        auto c = client(true);
        QTRY_VERIFY(c->app->navigator() && c->app->navigator()->isTrayReady());
        VpnProvider &vpn = c->app->vpnProvider();
        QVERIFY(await(vpn.connect(ServerModel::fromVlessLink(server->link(0, "A")))));
        QTRY_COMPARE(c->tray.menu()->actions().at(3)->text(), "✓ Подключено");
        QCOMPARE(proxyMode(), "'manual'");

        QElapsedTimer timer;
        timer.start();
        await(MainNavigator::_handleExit(c->app->navigator(), c->app.get()));
        QVERIFY(timer.elapsed() >= 250); // the pause after the disconnect (coarse timers)
        QCOMPARE(vpn.status(), VpnStatus::disconnected);
        QCOMPARE(proxyMode(), "'none'");
        QCOMPARE(c->destroyed.count(), 1);
        QVERIFY(!c->tray.isInitialized());
    }

    void exitWhileConnectingLeavesTheConnectionToTheWayOut()
    {
        auto c = client(true);
        QTRY_VERIFY(c->app->navigator());
        VpnProvider &vpn = c->app->vpnProvider();
        auto connecting = vpn.connect(ServerModel::fromVlessLink(server->link(0, "A")));
        QCOMPARE(vpn.status(), VpnStatus::connecting);
        await(MainNavigator::_handleExit(c->app->navigator(), c->app.get()));
        QCOMPARE(c->destroyed.count(), 1);
        QVERIFY(vpn.status() != VpnStatus::disconnected); // not touched here
        // The process's way out stops it.
        QVERIFY(await(vpn.disconnectWhenIdle()));
        await(std::move(connecting));
        QCOMPARE(proxyMode(), "'none'");
    }

    void autoConnectsToTheLastServerOnly_data()
    {
        QTest::addColumn<bool>("known");
        QTest::newRow("last server listed") << true;
        QTest::newRow("last server gone") << false;
    }
    void autoConnectsToTheLastServerOnly()
    {
        QFETCH(bool, known);
        const ServerModel a = ServerModel::fromVlessLink(server->link(0, "A"));
        auto c = client(true, [&](Client &fresh) {
            await(fresh.settings.setAutoConnect(true));
            await(fresh.settings.setLastConnectedServer(known ? a.id() : QStringLiteral("gone")));
        });
        QTRY_VERIFY(c->app->navigator());
        if (known) {
            QTRY_COMPARE_WITH_TIMEOUT(c->app->vpnProvider().status(), VpnStatus::connected, 15000);
            QVERIFY(appLog().contains("🔄 Автоподключение к серверу: A"));
            QVERIFY(!c->app->serverProvider().selectedServer() || c->app->serverProvider().selectedServer()->id() == a.id());
        } else {
            QTRY_VERIFY(c->app->serverProvider().hasServers());
            QTest::qWait(400);
            QCOMPARE(c->app->vpnProvider().status(), VpnStatus::disconnected);
        }
    }

    void routesReplaceOrSlideIn()
    {
        auto c = client(true);
        QTRY_VERIFY(c->app->navigator());
        QPointer<MainNavigator> navigator = c->app->navigator();
        c->app->openRoute("/split-tunneling");
        QVERIFY(qobject_cast<SplitTunnelingScreen *>(c->app->currentPage()));
        QVERIFY(c->app->navigator()); // still underneath
        c->app->popPage();
        QCOMPARE(c->app->currentPage(), navigator.data());

        c->app->openRoute("/auth");
        QVERIFY(qobject_cast<KeyInputScreen *>(c->app->currentPage()));
        QTRY_VERIFY(!navigator);
        QVERIFY(!c->tray.onExit && !c->tray.onShowServers);
        c->app->openRoute("/nowhere"); // unknown: nothing changes
        QVERIFY(qobject_cast<KeyInputScreen *>(c->app->currentPage()));
    }

    void signOutReturnsToTheKeyScreen()
    {
        auto c = client(true);
        QTRY_VERIFY(c->app->navigator());
        await(c->app->authProvider().logout(c->app->navigator()->context()));
        QTRY_VERIFY(qobject_cast<KeyInputScreen *>(c->app->currentPage()));
        QVERIFY(!c->window.preventClose());
    }

    void screenThatThrowsBecomesEmptySpace()
    {
        QWidget *screen = ScreenBuilder::build("broken", []() -> QWidget * { throw std::runtime_error("no data"); });
        QCOMPARE(screen->size(), QSize(0, 0));
        QCOMPARE(screen->minimumSize(), QSize(0, 0));
        QCOMPARE(screen->maximumSize(), QSize(0, 0));
        delete screen;
    }
};

QTEST_MAIN(TestMyApp)
#include "tst_MyApp.moc"
