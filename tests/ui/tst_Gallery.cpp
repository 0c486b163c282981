/*
 * Drives the client through its main states and saves a picture of each as a PNG. One environment,
 * started once, serves the cases, and most of them ask it for a client of their own, bring that
 * client into a state, wait until it is reached and call shot(). shot() waits for the animations,
 * grabs the window and writes into the shared folder. VEXLORA_GALLERY_LOOK and the screen's scale
 * decide the file name, so runs with different looks do not overwrite each other. The checks only
 * make sure that a state was reached; the pictures are compared with nothing.
 */
#include <QDialog>
#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QTcpServer>
#include <QPainter>
#include <QTest>

#include "providers/ServerProvider.h"
#include "providers/TunnelHealth.h"
#include "services/SettingsService.h"
#include "support/AppFixture.h"
#include "ui/ForceUpdateApp.h"
#include "ui/MainNavigator.h"
#include "ui/screens/CustomRoutingRulesScreen.h"
#include "ui/screens/KeyInputScreen.h"
#include "ui/screens/ServerListScreen.h"
#include "ui/screens/ServersScreen.h"
#include "ui/services/LanguageController.h"
#include "ui/theme/AppTheme.h"
#include "ui/theme/VpnColors.h"
#include "ui/widgets/NoticeBar.h"

using namespace std::chrono_literals;

// Renders every screen in its main states to PNG files in the build's gallery/ folder.
class TestGallery : public QObject
{
    Q_OBJECT

    AppEnvironment env;
    // Absolute path, set in initTestCase() before the first picture; shot() writes here.
    QString folder;
    // Null unless the look is "en". It is a member so that the one controller outlives the single
    // cases.
    std::unique_ptr<LanguageController> english;

    // Pass settled as false for a passing state that could be over before the entrances are. A
    // check that fails in here returns from shot() only: the test counts as failed, but the
    // calling case goes on.
    void shot(QWidget &window, const QString &name, bool settled = true)
    {
        if (settled)
            QTRY_VERIFY(entrancesDone(&window));
        // The wait runs the event loop, so repaints and layouts still queued are done before the
        // grab.
        QTest::qWait(50);
        const qreal scale = window.devicePixelRatioF();
        const QString look = qEnvironmentVariable("VEXLORA_GALLERY_LOOK"); // "dark": name-dark.png; "en"
        const QString base = look.isEmpty() ? name : name + u'-' + look;
        const QString file = QDir(folder).filePath(scale > 1 ? base + "@2x.png" : base + ".png");
        // grab() renders this window and its child widgets only. A dialog is a window of its own
        // and would be missing, so it is painted in below.
        QPixmap picture = window.grab();
        // A dialog open over the window is drawn where it sits.
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()); dialog && dialog->window() != &window) {
            QPainter painter(&picture);
            // Both points are global, so their difference is the dialog's place inside the window:
            // a window at (100, 50) and a dialog at (220, 170) give (120, 120).
            painter.drawPixmap(dialog->frameGeometry().topLeft() - window.mapToGlobal(QPoint(0, 0)), dialog->grab());
        }
        QVERIFY2(picture.save(file), qPrintable(file));
    }

private slots:
    void initTestCase()
    {
        // If this fails, Qt Test skips the cases, so they can count on a running environment.
        QVERIFY(env.start());
        // The palette is switched before the theme is applied, and both before a case builds its
        // client, so the widgets start out in the dark look.
        if (qEnvironmentVariable("VEXLORA_GALLERY_LOOK") == u"dark") {
            VpnColors::setActive(VpnPalette::darkLook());
            AppTheme::apply(*qApp);
        }
        if (qEnvironmentVariable("VEXLORA_GALLERY_LOOK") == u"en")
            english = std::make_unique<LanguageController>(QStringLiteral("en"));
        // The folder lies beside the test program, whatever the working directory. mkpath() also
        // succeeds when it is already there, and a new run replaces pictures of the same name.
        folder = QDir(QCoreApplication::applicationDirPath()).filePath("gallery");
        QVERIFY(QDir().mkpath(folder));
    }

    void signIn()
    {
        auto c = env.client(false, {env.link("A")});
        QTRY_VERIFY(qobject_cast<KeyInputScreen *>(c->app->currentPage()));
        shot(c->window, "sign-in");
    }

    void homeAndStatusInEachState()
    {
        auto c = env.client(true, {env.link("🇳🇱 Amsterdam"), env.link("🇩🇪 Frankfurt"), env.link("🇫🇮 Helsinki")});
        QTRY_VERIFY(c->app->navigator());
        MainNavigator *navigator = c->app->navigator();
        // The selected server is dereferenced for the connect below, so it has to exist before the
        // case goes on.
        QTRY_VERIFY_WITH_TIMEOUT(c->settled() && c->session->servers().selectedServer(), 20000);
        QTRY_VERIFY(!c->session->address().isLoading());
        shot(c->window, "home-disconnected");
        if (c->window.devicePixelRatioF() > 1)
            return; // at scale 2 only the home screen
        // The tabs go by index: 0 is home, 1 the servers, 2 the status and 3 the settings.
        navigator->setCurrentTab(2);
        shot(c->window, "status-disconnected");

        VpnProvider &vpn = c->session->connection();
        // The running connect is kept instead of awaited, so that pictures can be taken in the
        // middle of it. Its result is collected by the await() further down.
        auto connecting = vpn.connect(*c->session->servers().selectedServer());
        navigator->setCurrentTab(0);
        QTRY_COMPARE(vpn.status(), VpnStatus::connecting);
        shot(c->window, "home-connecting");
        navigator->setCurrentTab(2);
        shot(c->window, "status-connecting");
        QVERIFY(await(std::move(connecting)));
        QTest::qWait(1200); // a tick of the timer
        QTRY_VERIFY(!c->session->address().isLoading());
        navigator->setCurrentTab(0);
        shot(c->window, "home-connected");
        // The lower half: the current connection's address and its place.
        if (auto *scroll = navigator->tab(0)->findChild<QScrollArea *>()) {
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
            shot(c->window, "home-connected-lower");
            // Back to the top: the same page is photographed again as "home-unreachable".
            scroll->verticalScrollBar()->setValue(0);
        }
        navigator->setCurrentTab(1);
        shot(c->window, "servers-connected");
        navigator->setCurrentTab(2);
        shot(c->window, "status-connected");

        // The server stops carrying traffic.
        env.server->stop();
        // The loss shows only once a health check has failed, hence the polling for up to 10
        // seconds.
        QTRY_COMPARE_WITH_TIMEOUT(c->session->health().state(), TunnelHealth::State::serverUnreachable, 10000);
        navigator->setCurrentTab(0);
        shot(c->window, "home-unreachable");
        navigator->setCurrentTab(2);
        shot(c->window, "status-unreachable");
        // The server belongs to the environment shared by the cases, so it is started again for
        // those that follow.
        QVERIFY(env.server->start());
        QVERIFY(await(vpn.disconnect()));

        // A failed connect, said on home: another program holds the SOCKS port.
        QTcpServer foreign;
        // Listening comes after the disconnect, because a live connection would hold this port
        // itself. The listener keeps it until the case ends.
        QVERIFY(foreign.listen(QHostAddress::LocalHost, 10808));
        navigator->setCurrentTab(0);
        QVERIFY(!await(vpn.connect(*c->session->servers().selectedServer())));
        QTRY_VERIFY(c->app->notice()->isVisible());
        shot(c->window, "home-failed");
    }

    void homeAtScaleTwo()
    {
        if (c_scaleTwo())
            homeAndStatusInEachState();
    }

    void serverLists()
    {
        auto c = env.client(true, {env.link("🇳🇱 Amsterdam"), env.link("🇩🇪 Frankfurt"), env.link("🇫🇮 Helsinki"),
                                   env.link("🇺🇸 New York")});
        QTRY_VERIFY(c->app->navigator());
        // Measured, so that the page shows latencies.
        QTRY_VERIFY(c->session->servers().hasServers() && c->session->servers().servers().at(0).ping());
        QTRY_VERIFY_WITH_TIMEOUT(c->settled(), 20000);
        c->app->navigator()->setCurrentTab(1);
        shot(c->window, "servers-list");
        c->session->servers().toggleFavorite(c->session->servers().servers().at(2));
        c->app->openRoute("/servers");
        QTest::qWait(1000); // the slide and the rows' entrance done
        shot(c->window, "server-list-page");
        c->app->popPage();
        QTest::qWait(400);

        // The answer comes after 3 seconds and lists no servers: the delay gives time to
        // photograph the loading state, the empty list leads to the "empty" one.
        FakeVexloraService::Answer slow{200, {}, "application/json", 3000ms, false};
        slow.body = QByteArray::fromStdString(FakeVexloraService::subscription(true, true, "ACTIVE", {}).dump());
        c->account.service.setAnswer(AccountFixture::activeKey, slow);
        auto refreshing = c->session->servers().refreshServers();
        auto *servers = qobject_cast<ServersScreen *>(c->app->navigator()->tab(1));
        QTRY_COMPARE(servers->body(), ServersScreen::Body::loading);
        QTest::qWait(300);
        // Taken without waiting for the entrances, as the loading state ends with the 3000 ms
        // answer. The 300 ms above and the 50 ms in shot() stay well within it.
        shot(c->window, "servers-loading", false);
        await(std::move(refreshing));
        QTRY_COMPARE(servers->body(), ServersScreen::Body::empty);
        shot(c->window, "servers-empty");
    }

    void settingsAndRouting()
    {
        auto c = env.client(true, {env.link("A")});
        QTRY_VERIFY(c->app->navigator());
        if (english)
            await(c->settings.setLanguage("en")); // the tile says which
        c->app->navigator()->setCurrentTab(3);
        QTest::qWait(100);
        shot(c->window, "settings");
        // The theme's choice, a card over the window, by a click on its tile.
        auto *themeTile = c->window.findChild<QWidget *>("themeTile");
        QVERIFY(themeTile);
        // The dialog must open without blocking: a nested exec() would keep this click from
        // returning, and the lines below would not run.
        QTest::mouseClick(themeTile, Qt::LeftButton, {}, themeTile->rect().center());
        QDialog *choice = nullptr;
        QTRY_VERIFY((choice = qobject_cast<QDialog *>(QApplication::activeModalWidget())));
        QTest::qWait(100);
        shot(c->window, "theme-dialog");
        choice->reject();
        // shot() paints any active modal dialog into the picture, so this one has to be gone
        // before the next shot.
        QTRY_VERIFY(!QApplication::activeModalWidget());
        await(c->settings.setSplitMode(SplitMode::custom));
        c->app->openRoute("/split-tunneling");
        QTest::qWait(400);
        shot(c->window, "routing");
        c->app->pushPage(new CustomRoutingRulesScreen(c->settings, *c->app));
        QTest::qWait(400);
        shot(c->window, "rules-empty");
        CustomRouteRule rule;
        rule.type = CustomRuleType::domain;
        rule.action = CustomRuleAction::direct;
        rule.value = "*.example.ru";
        await(c->settings.addCustomRouteRule(rule));
        rule.type = CustomRuleType::cidr;
        rule.action = CustomRuleAction::proxy;
        rule.value = "203.0.113.0/24";
        await(c->settings.addCustomRouteRule(rule));
        QTest::qWait(100);
        shot(c->window, "rules");
    }

    // The kill switch and whole-system mode in "VPN настройки", the mode's choice, and home
    // while the block holds without a connection.
    void protection()
    {
        // Set only around client(), so that just this client is made with the protection.
        env.withProtection = true;
        auto c = env.client(true, {env.link("A")});
        env.withProtection = false;
        QTRY_VERIFY(c->app->navigator());
        await(c->settings.setBlockWithoutVpn(true));
        c->app->navigator()->setCurrentTab(3);
        QTest::qWait(100);
        auto *tile = c->window.findChild<QWidget *>("lanAccessTile");
        QVERIFY(tile);
        if (auto *scroll = c->app->navigator()->tab(3)->findChild<QScrollArea *>())
            scroll->ensureWidgetVisible(tile, 0, 40);
        QTest::qWait(100);
        shot(c->window, "settings-protection");
        auto *mode = c->window.findChild<QWidget *>("trafficModeTile");
        QTest::mouseClick(mode, Qt::LeftButton, {}, mode->rect().center());
        QTRY_VERIFY(qobject_cast<QDialog *>(QApplication::activeModalWidget()));
        QTest::qWait(100);
        shot(c->window, "traffic-mode-dialog");
        qobject_cast<QDialog *>(QApplication::activeModalWidget())->reject();
        QTRY_VERIFY(!QApplication::activeModalWidget());
        c->app->navigator()->setCurrentTab(0);
        // Setting the field alone tells nobody. The signal sent after it makes home read the state
        // again and show its card.
        c->protection.held.blocked = true;
        emit c->protection.changed();
        QTRY_VERIFY(c->window.findChild<QWidget *>("protectionCard")->isVisible());
        QTest::qWait(100);
        shot(c->window, "home-blocked");
    }

    void forcedUpdate()
    {
        // This case needs no client: a bare window gets a hand-made answer in which the running
        // 1.0.0 is below the required 1.2.0.
        MainWindow window;
        UpdateInfo info;
        info.currentVersion = "1.0.0";
        info.minSupportedVersion = "1.2.0";
        info.latestVersion = "1.3.1";
        info.downloadUrl = "https://example.com/get";
        ForceUpdateApp::run(window, info, {});
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        shot(window, "force-update");
    }

private:
    // True for exactly "2", not for "2.0" or "1.5". It is kept out of the slots, so Qt Test does
    // not run it as a case.
    static bool c_scaleTwo() { return qEnvironmentVariable("QT_SCALE_FACTOR") == "2"; }
};

// Supplies main() with an application object. The moc file is included below because the Q_OBJECT
// class is declared in a source file.
QTEST_MAIN(TestGallery)
#include "tst_Gallery.moc"
