/*
 * Runs the application with its window, tray, session and monitor, and follows it from start to
 * exit: which page opens, how pages replace or cover one another, and what closing does in each
 * state. Signed out, a close destroys the window at once; signed in, it is ignored until the
 * navigator has registered its close handler, and after that it raises the exit dialog. Tests that
 * close or exit therefore wait for the navigator's readiness first, unless the unready state is
 * what they check. Clients are separate for each test, while the environment that reports the
 * proxy mode is shared.
 */
#include <QAccessible>
#include <QDir>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include "providers/AuthProvider.h"
#include "providers/ServerProvider.h"
#include "support/AppFixture.h"
#include "support/AppLog.h"
#include "ui/ExitDialog.h"
#include "ui/MainNavigator.h"
#include "ui/ScreenBuilder.h"
#include "ui/screens/KeyInputScreen.h"
#include "ui/screens/LoadingScreen.h"
#include "ui/screens/SettingsScreen.h"
#include "ui/screens/SplitTunnelingScreen.h"
#include "ui/widgets/BottomTabBar.h"

using namespace std::chrono_literals;

// Each client is held by a local unique_ptr, so it is torn down when its test returns, also when a
// failed check returns early.
class TestMyApp : public QObject
{
    Q_OBJECT

    AppEnvironment env;

    // The callback gets the new client for preparation; the automatic connection test uses it to
    // store settings that the app has to find when it starts.
    std::unique_ptr<AppEnvironment::Client> client(bool signedIn, const std::function<void(AppEnvironment::Client &)> &before = {})
    {
        return env.client(signedIn, {env.link("A")}, before);
    }
    // The leading :: is needed: inside the class the name openDialog finds this member and hides
    // the free template.
    static ExitDialog *openDialog() { return ::openDialog<ExitDialog>(); }
    QString proxyMode() const { return env.proxyMode(); }

private slots:
    void initTestCase() { QVERIFY(env.start()); }

    void signedOutStartShowsTheKeyScreenAndClosesAtOnce()
    {
        auto c = client(false);
        QTRY_VERIFY(qobject_cast<KeyInputScreen *>(c->app->currentPage()));
        QVERIFY(!c->app->navigator());
        // Without preventClose the close below goes straight through, which is why the destroyed
        // count is compared without waiting.
        QVERIFY(!c->window.preventClose());
        c->window.close();
        QCOMPARE(c->destroyed.count(), 1);
        QVERIFY(!openDialog());
    }

    void signedInStartShowsProgressThenTheNavigatorWithItsTabs()
    {
        auto c = client(true);
        // Not waited for: the progress page has to be current as soon as the client is handed
        // over, before the event loop brings the navigator.
        QVERIFY(qobject_cast<LoadingScreen *>(c->app->currentPage()));
        QTRY_VERIFY(c->app->navigator());
        MainNavigator *navigator = c->app->navigator();
        QVERIFY(c->window.preventClose());
        QCOMPARE(navigator->currentTab(), 0);
        // To assistive technology a page tab list of page tabs, the current one selected.
        BottomTabBar *bar = navigator->tabBar();
        QAccessibleInterface *list = QAccessible::queryAccessibleInterface(bar);
        QCOMPARE(list->role(), QAccessible::PageTabList);
        QStringList labels;
        // Collects every selected index instead of the first one, so a comparison with a
        // one-element list also proves that no second tab is marked as selected.
        auto selectedTabs = [list] {
            QList<int> selected;
            for (int i = 0; i < list->childCount(); ++i)
                if (list->child(i)->state().selected)
                    selected << i;
            return selected;
        };
        for (int i = 0; i < list->childCount(); ++i) {
            QCOMPARE(list->child(i)->role(), QAccessible::PageTab);
            QVERIFY(list->child(i)->state().selectable);
            // Index and child have to agree in both directions, since assistive technology walks
            // the list either way.
            QCOMPARE(list->indexOfChild(list->child(i)), i);
            labels << list->child(i)->text(QAccessible::Name);
        }
        QCOMPARE(labels, (QStringList{"Главная", "Серверы", "Статус", "Настройки"}));
        QCOMPARE(selectedTabs(), QList<int>{0});
        // A screen reader's press selects a tab.
        list->child(3)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(navigator->currentTab(), 3);
        QCOMPARE(selectedTabs(), QList<int>{3});
        bar->setCurrentIndex(0);

        // Tabs are kept alive: switching shows the same widget again.
        QWidget *home = navigator->tab(0);
        // The click is aimed at the bar's own rectangle for tab 2, so it follows the layout
        // instead of fixed coordinates.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(2).center());
        QCOMPARE(navigator->currentTab(), 2);
        QVERIFY(navigator->tab(2)->isVisible());
        QCOMPARE(selectedTabs(), QList<int>{2});
        // The arrow keys move between tabs.
        bar->setFocus();
        // From tab 2 one step to the left gives tab 1.
        QTest::keyClick(bar, Qt::Key_Left);
        QCOMPARE(navigator->currentTab(), 1);
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
        // The same pointer after visits to tabs 2 and 1: the page was kept and not built again.
        QCOMPARE(navigator->tab(0), home);

        // Closing before the tray is up is ignored.
        if (!navigator->isCloseHandlerRegistered()) {
            // Reached only if the handler is not registered yet; once it is, the same close would
            // raise the dialog and the checks here would not apply.
            c->window.close();
            QVERIFY(!openDialog());
            QCOMPARE(c->destroyed.count(), 0);
        }
        QTRY_VERIFY(navigator->isCloseHandlerRegistered());
        QVERIFY(c->tray.isInitialized());
        QVERIFY(appLog().contains("[INFO] [Tray] Initialized"));
        // The servers were refreshed and monitoring started after the first frame.
        QTRY_VERIFY(c->session->servers().hasServers());
        QTRY_VERIFY_WITH_TIMEOUT(c->monitor.isMonitoring(), 20000); // slow under the sanitizers

        // The picture is taken after the entrance animations, so it shows the page in its final
        // state.
        QTRY_VERIFY(entrancesDone(&c->window));
        QVERIFY(c->window.grab().save(QDir(QCoreApplication::applicationDirPath()).filePath("screenshot-navigator.png")));

        // "Список серверов..." in the tray opens the servers tab.
        await(c->tray.onTrayMenuItemClick("servers"));
        QCOMPARE(navigator->currentTab(), 1);
    }

    void exitDialogMinimisesOrExits()
    {
        auto c = client(true);
        // A close before the handler is registered is ignored, and the dialog awaited below would
        // not come.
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

        // Brings the window back, so the next round starts from a shown window and the later check
        // for hidden or minimised is not met by the previous round.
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
        // Waited for, because the exit goes on after the click has returned.
        QTRY_COMPARE(c->destroyed.count(), 1);
        QVERIFY(!c->tray.isInitialized());
        QVERIFY(appLog().contains("[INFO] [App] Выход из приложения..."));
    }

    void exitWhileConnectedDisconnectsAndPausesFirst()
    {
        auto c = client(true);
        // The tray menu is read below, so its readiness is awaited and not just the navigator.
        QTRY_VERIFY(c->app->navigator() && c->app->navigator()->isTrayReady());
        VpnProvider &vpn = c->session->connection();
        QVERIFY(await(vpn.connect(ServerModel::fromVlessLink(env.link("A")))));
        // The connection state is the fifth entry of the tray menu, index 4.
        QTRY_COMPARE(c->tray.menu()->actions().at(4)->text(), "✓ Подключено");
        // The single quotes are part of the value that is reported, so they belong in the
        // comparison.
        QCOMPARE(proxyMode(), "'manual'");

        QElapsedTimer timer;
        timer.start();
        // Called directly, without the dialog. The timer started just before it, so the elapsed
        // time covers the disconnect and the pause together.
        await(c->app->navigator()->exitApplication());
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
        VpnProvider &vpn = c->session->connection();
        // Kept and not awaited, so that the exit below meets an attempt still under way; the
        // status is "connecting" as soon as the call returns.
        auto connecting = vpn.connect(ServerModel::fromVlessLink(env.link("A")));
        QCOMPARE(vpn.status(), VpnStatus::connecting);
        await(c->app->navigator()->exitApplication());
        QCOMPARE(c->destroyed.count(), 1);
        // The window is gone by now, but the session belongs to the client and vpn can still be
        // used.
        QVERIFY(vpn.status() != VpnStatus::disconnected); // not touched here
        // The process's way out stops it.
        QVERIFY(await(vpn.disconnectWhenIdle()));
        // The attempt is awaited to its end as well, so it is not left pending when the client is
        // torn down.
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
        // The id is taken from a model built from the same link that the account lists, so the
        // stored id matches the listed server.
        const ServerModel a = ServerModel::fromVlessLink(env.link("A"));
        auto c = client(true, [&](AppEnvironment::Client &fresh) {
            await(fresh.settings.setAutoConnect(true));
            await(fresh.settings.setLastConnectedServer(known ? a.id() : QStringLiteral("gone")));
        });
        QTRY_VERIFY(c->app->navigator());
        if (known) {
            // Generous: under the sanitizers on a busy machine the keyring can answer slowly.
            QTRY_COMPARE_WITH_TIMEOUT(c->session->connection().status(), VpnStatus::connected, 60000);
            QVERIFY(appLog().contains("🔄 Автоподключение к серверу: A"));
            // No selection is acceptable here; a selection of some other server is not.
            QVERIFY(!c->session->servers().selectedServer() || c->session->servers().selectedServer()->id() == a.id());
        } else {
            // The connection could only be tried once the list is there, so the 400 ms of watching
            // for an unwanted one start after that.
            QTRY_VERIFY(c->session->servers().hasServers());
            QTest::qWait(400);
            QCOMPARE(c->session->connection().status(), VpnStatus::disconnected);
        }
    }

    void routesReplaceOrSlideIn()
    {
        auto c = client(true);
        QTRY_VERIFY(c->app->navigator());
        // A QPointer turns null when its object is deleted, which is how the test sees that
        // "/auth" destroys the navigator while "/split-tunneling" only covers it.
        QPointer<MainNavigator> navigator = c->app->navigator();
        c->app->openRoute("/split-tunneling");
        QVERIFY(qobject_cast<SplitTunnelingScreen *>(c->app->currentPage()));
        QVERIFY(c->app->navigator()); // still underneath
        c->app->popPage();
        QCOMPARE(c->app->currentPage(), navigator.data());

        c->app->openRoute("/auth");
        QVERIFY(qobject_cast<KeyInputScreen *>(c->app->currentPage()));
        QTRY_VERIFY(!navigator);
        // The tray outlives the navigator, so callbacks leading back to the destroyed page must be
        // gone.
        QVERIFY(!c->tray.onExit && !c->tray.onShowServers);
        c->app->openRoute("/nowhere"); // unknown: nothing changes
        QVERIFY(qobject_cast<KeyInputScreen *>(c->app->currentPage()));
    }

    // A pushed page covers the one beneath for the eye, the keyboard and assistive
    // technology; Escape closes it and focus returns to the control that opened it.
    void pushedPageCoversTheOneBeneath()
    {
        auto c = client(true);
        QTRY_VERIFY(c->app->navigator());
        MainNavigator *navigator = c->app->navigator();
        auto *opener = navigator->tab(0)->findChild<QWidget *>("headerSettingsButton");
        c->window.activateWindow();
        // A widget has keyboard focus only in the active window; without this wait the hasFocus
        // checks could not succeed.
        QTRY_VERIFY(c->window.isActiveWindow());
        opener->setFocus();
        QTRY_VERIFY(opener->hasFocus());
        QTest::keyClick(opener, Qt::Key_Space);
        QTRY_VERIFY(qobject_cast<SettingsScreen *>(c->app->currentPage()));
        QWidget *page = c->app->currentPage();
        // Waited for, because the navigator stays visible until the new page has finished covering
        // it.
        QTRY_VERIFY(!navigator->isVisible());
        // Nothing of the page beneath is there for a screen reader or for Tab.
        for (QWidget *control : navigator->findChildren<QWidget *>()) {
            // Only controls reachable with Tab are examined; one without an accessible interface
            // passes, as a screen reader cannot find it.
            if (control->focusPolicy() & Qt::TabFocus) {
                QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(control);
                QVERIFY2(!accessible || accessible->state().invisible, qPrintable(control->objectName()));
            }
        }
        QTRY_VERIFY(QApplication::focusWidget() && page->isAncestorOf(QApplication::focusWidget()));
        for (int i = 0; i < 30; ++i) {
            // Each press goes to the widget that has focus at that moment, so the 30 steps follow
            // the real tab order and would show a way back into the covered page.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QVERIFY(!navigator->isAncestorOf(QApplication::focusWidget()));
        }

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        // The page changes at once on Escape, while the return of focus to the opener may take a
        // turn of the event loop.
        QCOMPARE(c->app->currentPage(), navigator);
        QVERIFY(navigator->isVisible());
        QTRY_VERIFY(opener->hasFocus());
    }

    void signOutReturnsToTheKeyScreen()
    {
        auto c = client(true);
        QTRY_VERIFY(c->app->navigator());
        await(c->session->auth().logout());
        QTRY_VERIFY(qobject_cast<KeyInputScreen *>(c->app->currentPage()));
        QVERIFY(!c->window.preventClose());
    }

    // The subscription expires while the window is in the tray: signed out, and the tray
    // says why.
    void expiryIsToldFromTheTray()
    {
        auto c = client(true);
        QTRY_VERIFY(c->app->navigator());
        QSignalSpy told(&c->tray, &TrayService::notificationShown);
        // Hidden before the expiry, because the notification is expected for a window that is out
        // of sight.
        c->window.hide();
        c->account.setActive(true, QStringLiteral("expired"));
        // The app has to find out about the expiry by itself, hence the long limit.
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<KeyInputScreen *>(c->app->currentPage()), 15000);
        QTRY_COMPARE(told.count(), 1);
        // The first argument of the first emission is the text of the notification.
        QCOMPARE(told.first().first().toString(), SubscriptionMonitorService::expiredNotice());
        c->window.show();
    }

    void screenThatThrowsBecomesEmptySpace()
    {
        // The exception must stay inside build(), which still has to return a widget.
        QWidget *screen = ScreenBuilder::build("broken", []() -> QWidget * { throw std::runtime_error("no data"); });
        QCOMPARE(screen->size(), QSize(0, 0));
        QCOMPARE(screen->minimumSize(), QSize(0, 0));
        // Minimum and maximum both zero fix the size, so a layout cannot give the placeholder any
        // room.
        QCOMPARE(screen->maximumSize(), QSize(0, 0));
        // It was given no parent, so the test has to delete it.
        delete screen;
    }
};

QTEST_MAIN(TestMyApp)
#include "tst_MyApp.moc"
