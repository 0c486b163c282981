/*
 * Checks what home, the status tab, the tray and the notice bar say while the connection, the
 * server, the access key and the protection change. One environment is started once, and the cases
 * that need a window take a fresh client from it. They then click a button or change something
 * from outside, and poll the texts, because updates arrive through the event loop. Options and
 * flags for a single client are set on the environment before client() and put back right after
 * it. Widgets are mostly found by object name, so renaming one in the interface breaks the cases
 * here.
 */
#include <csignal>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTcpServer>
#include <QTest>

#include "providers/ConnectionKeeper.h"
#include "providers/ServerProvider.h"
#include "providers/TunnelHealth.h"
#include "support/AppFixture.h"
#include "support/AppLog.h"
#include "ui/MainNavigator.h"
#include "ui/screens/HomeScreen.h"
#include "ui/screens/ServerListScreen.h"
#include "ui/screens/SettingsScreen.h"
#include "ui/widgets/ConnectButton.h"
#include "ui/widgets/NoticeBar.h"
#include "ui/theme/VpnColors.h"
#include "ui/widgets/ScaleButton.h"

using namespace std::chrono_literals;

class TestHomeScreen : public QObject
{
    Q_OBJECT

    AppEnvironment env;

    // Null until the navigator exists, so QTRY_VERIFY(home(*c)) also serves as the wait for the
    // main window.
    static HomeScreen *home(AppEnvironment::Client &c)
    {
        return c.app->navigator() ? qobject_cast<HomeScreen *>(c.app->navigator()->tab(0)) : nullptr;
    }
    // The label must exist, since the pointer is used unchecked. A hidden label gives its text as
    // well, so visibility has to be checked apart.
    static QString textOf(QWidget *screen, const char *name) { return screen->findChild<QLabel *>(name)->text(); }
    // Clicks the real button inside the ConnectButton. The same press connects or disconnects,
    // depending on the state it meets.
    static void pressConnect(HomeScreen *screen)
    {
        ScaleButton *button = screen->findChild<ConnectButton *>()->findChild<ScaleButton *>();
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }

private slots:
    void initTestCase() { QVERIFY(env.start()); }

    // The core ends from outside while connected and is not mended (no reconnects left):
    // every part of the window says so at once.
    void coreDeathShowsAtOnceEverywhere()
    {
        // With a limit of 0 the keeper gives up at the first death. The usual options are put back
        // straight after client(), before a check that fails could leave the case early and hand
        // the limit to the next one.
        const Session::Options usual = env.sessionOptions;
        env.sessionOptions.keeper.reconnectLimit = 0;
        auto c = env.client(true, {env.link("A")});
        env.sessionOptions = usual;
        QTRY_VERIFY(home(*c) && c->app->navigator()->isTrayReady());
        HomeScreen *screen = home(*c);
        QVERIFY(await(c->session->connection().connect(c->session->servers().servers().first())));
        QTRY_COMPARE(screen->findChild<ConnectButton *>()->label(), "Отключиться");
        // The state is the fifth entry of the tray's menu and is found by position, so an entry
        // added above it shifts this index here and in the other cases.
        QTRY_COMPARE(c->tray.menu()->actions().at(4)->text(), "✓ Подключено");
        QTRY_COMPARE(c->tray.icon()->toolTip(), "VPN Client — Подключено: A");

        ::kill(pid_t(CoreRecord(env.work.filePath("record/core.json")).read()->pid), SIGKILL);
        // SIGKILL cannot be caught, so the core has no chance to announce its end. The 900 ms
        // limit is what "at once" means here. The checks after it do not poll: the texts and the
        // tray must have changed by the time the button has.
        QTRY_COMPARE_WITH_TIMEOUT(screen->findChild<ConnectButton *>()->label(), "Подключиться", 900);
        QCOMPARE(textOf(screen, "statusText"), "Не подключено");
        QCOMPARE(c->tray.menu()->actions().at(4)->text(), "○ Отключено");
        QCOMPARE(c->tray.icon()->toolTip(), "VPN Client — Отключено");
        // isVisibleTo() asks whether the widget would show if the screen did, so the answer does
        // not depend on the window being on screen.
        QVERIFY(!screen->findChild<QWidget *>("statistics")->isVisibleTo(screen));
        auto *status = c->app->navigator()->tab(2);
        QVERIFY(visibleTexts(status).contains("Ошибка подключения"));
        // A proxy left at 'manual' would send other programs to a port where no core listens any
        // more. It is polled because the mode may change a little later than the texts.
        QTRY_COMPARE(env.proxyMode(), "'none'");
        QTRY_COMPARE(c->app->notice()->text(),
                     "Соединение прерывается слишком часто: автоматическое переподключение остановлено");
    }

    // The core dies and the client mends it: the window and, while it is not the active
    // one, the tray say what happened; not when notifications are off.
    void coreDeathIsMendedAndTold_data()
    {
        // Qt Test calls this function first and then runs the case once for each row.
        QTest::addColumn<bool>("notifications");
        QTest::newRow("notifications on") << true;
        QTest::newRow("notifications off") << false;
    }
    void coreDeathIsMendedAndTold()
    {
        QFETCH(bool, notifications);
        auto c = env.client(true, {env.link("A")});
        QTRY_VERIFY(home(*c) && c->app->navigator()->isTrayReady());
        await(c->settings.setNotifications(notifications));
        HomeScreen *screen = home(*c);
        QVERIFY(await(c->session->connection().connect(c->session->servers().servers().first())));
        // The spy starts after the connect, so only messages from here on count, and before the
        // kill, so that none is missed.
        QSignalSpy told(&c->tray, &TrayService::notificationShown);
        c->window.hide(); // in the tray
        // The tray speaks only while the window is not the active one, so this has to hold before
        // the core dies.
        QTRY_VERIFY(!c->window.isActiveWindow());

        // Created before the kill: a fast reconnect could otherwise be over before the spy
        // listens.
        QSignalSpy reconnected(&c->session->keeper(), &ConnectionKeeper::reconnected);
        ::kill(pid_t(CoreRecord(env.work.filePath("record/core.json")).read()->pid), SIGKILL);
        QTRY_COMPARE_WITH_TIMEOUT(reconnected.count(), 1, 5000);
        QTRY_COMPARE(screen->findChild<ConnectButton *>()->label(), "Отключиться");
        QCOMPARE(c->tray.menu()->actions().at(4)->text(), "✓ Подключено");
        QCOMPARE(env.proxyMode(), "'manual'");
        QStringList texts;
        // The first argument of the signal is the message. The list is compared as a whole, so the
        // order counts and an extra message fails the case. With notifications off, an empty list
        // means something because the reconnect has already happened.
        for (const QList<QVariant> &call : told)
            texts << call.first().toString();
        if (notifications)
            QCOMPARE(texts, QStringList({"Соединение прервано: Ядро Xray неожиданно завершило работу",
                                         "Соединение восстановлено: A"}));
        else
            QVERIFY(texts.isEmpty());
        c->window.show();
    }

    // The server stops carrying traffic: the orange look with the way out to the fastest
    // other server, which connects there; the green look again once traffic flows.
    void unreachableServerLookAndWayOut()
    {
        auto c = env.client(true, {env.link("A"), env.link("B")});
        QTRY_VERIFY_WITH_TIMEOUT(home(*c) && c->settled(), 10000);
        HomeScreen *screen = home(*c);
        // The server is found by the id computed from its link, so the case does not depend on the
        // order of the list.
        QVERIFY(await(c->session->connection().connect(*c->session->servers().server(
            ServerModel::fromVlessLink(env.link("A")).id()))));
        // Health has to be good first, so that the warning below comes from the stopped server and
        // not from the start of the connection.
        QTRY_COMPARE(c->session->health().state(), TunnelHealth::State::healthy);
        QSignalSpy told(&c->tray, &TrayService::notificationShown);
        c->window.hide();
        env.server->stop();
        QTRY_COMPARE_WITH_TIMEOUT(textOf(screen, "troubleText"), "Сервер недоступен", 8000);
        auto *wayOut = screen->findChild<QPushButton *>("troubleFastestButton");
        QVERIFY(wayOut->isVisibleTo(screen));
        QCOMPARE(wayOut->text(), "Оптимальный сервер");
        QCOMPARE(textOf(screen, "troubleDetail"), "A не отвечает");
        auto *status = c->app->navigator()->tab(2);
        QTRY_VERIFY(visibleTexts(status).contains("Сервер недоступен"));
        // Exactly one line may match, with a time such as 12:30:05 after the colon. What follows
        // the comma is left open here; the check at the end of the case wants a latency there,
        // such as "42ms".
        QVERIFY(visibleTexts(status).filter(QRegularExpression("^Проверка соединения: \\d\\d:\\d\\d:\\d\\d, ")).size() == 1);
        QTRY_COMPARE(told.count(), 1);
        QCOMPARE(told.first().first().toString(), "Сервер недоступен: A");
        c->window.show();

        // The links lead to the environment's one server, so it has to run again before going over
        // to B can work.
        QVERIFY(env.server->start());
        wayOut->click();
        QTRY_COMPARE_WITH_TIMEOUT(c->session->connection().currentServer()->region(), "B", 5000);
        QTRY_COMPARE_WITH_TIMEOUT(c->session->health().state(), TunnelHealth::State::healthy, 5000);
        // The warning must go as well: a health state that is good again while the orange text
        // stays would be a half-updated page.
        QTRY_VERIFY(!screen->findChild<QWidget *>("troubleText")->isVisibleTo(screen));
        QCOMPARE(textOf(screen, "statusRegion"), "B");
        QTRY_VERIFY(visibleTexts(status).filter(QRegularExpression("^Проверка соединения: .*, \\d+ms$")).size() == 1);
    }

    // "Подключено к" only once traffic went through: a server that accepts connections
    // and carries nothing is "Сервер недоступен" after one check's deadline, never
    // "connected" first; a working one is "connected" after its first check.
    void connectedIsSaidOnlyOnceTrafficFlows()
    {
        QTcpServer silent; // takes the connection, never answers
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        QString dead = env.link("A");
        // Turns A's link into one to the silent listener and keeps the rest. With ports 40001 and
        // 40002, ":40001?" becomes ":40002?"; the colon and the question mark keep the same digits
        // elsewhere in the link untouched.
        dead.replace(QStringLiteral(":%1?").arg(env.server->port()), QStringLiteral(":%1?").arg(silent.serverPort()));
        dead.replace(QStringLiteral("#A"), QStringLiteral("#Dead"));
        // Like the options below, this is on only while client() runs, so that other cases start
        // without the measurement.
        env.withRealDelay = true;
        const Session::Options usual = env.sessionOptions;
        env.sessionOptions.keeper.switchAllowed = [] { return false; }; // the warning stays here
        auto c = env.client(true, {dead, env.link("B")});
        env.sessionOptions = usual;
        env.withRealDelay = false;
        QTRY_VERIFY_WITH_TIMEOUT(home(*c) && c->settled(), 10000);
        HomeScreen *screen = home(*c);
        const QString deadId = ServerModel::fromVlessLink(dead).id();
        // The measured result is dereferenced below for its reason, so it has to be there first.
        QTRY_VERIFY_WITH_TIMEOUT(c->session->servers().realDelay(deadId).has_value(), 10000);
        auto *region = screen->findChild<QLabel *>("statusRegion");
        // Once true it stays true. Polling could miss a region label that shows for a moment,
        // while the watch runs on each change of the connection and of its health.
        bool saidConnected = false;
        QObject watching; // goes before what the watch reads: no call after the case
        const auto watch = [&] { saidConnected = saidConnected || region->isVisibleTo(screen); };
        connect(&c->session->connection(), &VpnProvider::changed, &watching, watch);
        connect(&c->session->health(), &TunnelHealth::changed, &watching, watch);

        // Measured as not working: home says so before the user connects.
        c->session->servers().selectServer(*c->session->servers().server(deadId));
        auto *failure = screen->findChild<QLabel *>("serverFailure");
        // The warning is no lock: the press below still starts the connection.
        QTRY_VERIFY(failure->isVisibleTo(screen));
        QCOMPARE(failure->text(), "Сервер не работает: " + c->session->servers().realDelay(deadId)->reason +
                                      ". Подключиться всё равно?");
        pressConnect(screen);
        QTRY_COMPARE_WITH_TIMEOUT(c->session->connection().status(), VpnStatus::connected, 15000);
        // The status is already "connected", as the core is up, but home says only that it is
        // checking, because no traffic has gone through yet.
        QCOMPARE(textOf(screen, "statusText"), "Проверка соединения...");
        QTRY_COMPARE_WITH_TIMEOUT(textOf(screen, "troubleText"), "Сервер недоступен", 5000);
        QVERIFY(!saidConnected);
        QVERIFY(screen->findChild<QWidget *>("troubleText")->isVisibleTo(screen));
        // One way to the fastest server on the warning, not a second one below it.
        QVERIFY(screen->findChild<QPushButton *>("troubleFastestButton")->isVisibleTo(screen));
        QVERIFY(!screen->findChild<QPushButton *>("fastestButton")->isVisibleTo(screen));

        // This press disconnects. B is chosen only after that has finished, so the next press
        // starts a new connection instead of ending the old one.
        pressConnect(screen);
        QTRY_COMPARE_WITH_TIMEOUT(c->session->connection().status(), VpnStatus::disconnected, 10000);
        c->session->servers().selectServer(*c->session->servers().server(ServerModel::fromVlessLink(env.link("B")).id()));
        pressConnect(screen);
        QTRY_COMPARE_WITH_TIMEOUT(c->session->connection().status(), VpnStatus::connected, 15000);
        // The region label stands for "connected" on home, so once it shows, the health must
        // already be good, and the last check needs no polling.
        QTRY_VERIFY_WITH_TIMEOUT(region->isVisibleTo(screen), 5000);
        QCOMPARE(region->text(), "B");
        QCOMPARE(c->session->health().state(), TunnelHealth::State::healthy);
    }

    // The service stops accepting the stored key: a refresh keeps what is stored, and home
    // and the servers tab say so with the way to sign in with another key.
    void aKeyNoLongerAcceptedIsSaid()
    {
        auto c = env.client(true, {env.link("A")});
        QTRY_VERIFY_WITH_TIMEOUT(home(*c) && c->settled(), 10000);
        HomeScreen *screen = home(*c);
        // The answer 404 for the stored key is what the client takes as "no longer accepted". The
        // refresh then reports failure, but the list keeps its one server.
        c->account.service.setAnswer(AccountFixture::activeKey, {404, {}, "application/json", 0ms, false});
        QVERIFY(!await(c->session->servers().refreshServers()));
        QTRY_COMPARE(textOf(screen, "troubleText"), "Ключ доступа больше не действует");
        auto *again = screen->findChild<QPushButton *>("signInAgainButton");
        QVERIFY(again->isVisibleTo(screen));
        QCOMPARE(screen->findChild<ConnectButton *>()->label(), "Подключиться"); // not connected: the button says so
        QTest::qWait(800); // the cards' entrance is over
        // Saved for people to look at. The result of save() is not checked, so a picture that
        // cannot be written does not fail the case.
        c->window.grab().save(QCoreApplication::applicationDirPath() + QStringLiteral("/screenshot-home-key-rejected.png"));
        QCOMPARE(c->session->servers().servers().size(), 1); // what was stored stays
        QVERIFY(appLog().contains("Subscription: the service no longer accepts the access key"));
        auto *servers = c->app->navigator()->tab(1);
        QVERIFY(servers->findChild<QWidget *>("keyNotice")->isVisibleTo(servers));
        QTest::mouseClick(again, Qt::LeftButton, {}, again->rect().center());
        QTRY_VERIFY_WITH_TIMEOUT(!c->session->auth().isAuthenticated(), 5000);
        // Signing out must also clear the rejected mark, or it would still stand when another key
        // is entered.
        QVERIFY(!c->session->auth().isKeyRejected());
    }

    // A connect that fails says why on home at once, in the interface's language, and the
    // status tab says the same.
    void failedConnectSaysWhyInRussian()
    {
        auto c = env.client(true, {env.link("A")});
        QTRY_VERIFY(home(*c));
        HomeScreen *screen = home(*c);
        QTRY_COMPARE(textOf(screen, "serverRegion"), "A"); // a server to connect to
        QTcpServer foreign;
        // Holds the port to the end of the case, so the connect fails for a known reason, and the
        // port's number can be expected in the message.
        QVERIFY(foreign.listen(QHostAddress::LocalHost, 10808));
        pressConnect(screen);
        QTRY_COMPARE_WITH_TIMEOUT(c->app->notice()->text(), "Порт 10808 занят другой программой", 5000);
        QCOMPARE(c->app->notice()->color(), VpnColors::dangerStrong());
        // A failed connect ends in the error state and not in plain "disconnected", which lets the
        // status tab repeat the reason.
        QCOMPARE(c->session->connection().status(), VpnStatus::error);
        QVERIFY(visibleTexts(c->app->navigator()->tab(2)).contains("Порт 10808 занят другой программой"));
    }

    void formatsSpeeds()
    {
        // The input is bytes per second and the units step by 1024: 307200 gives 300 КБ/с, and
        // 5767168 divided by 1048576 gives 5.5 МБ/с. Zero is shown in КБ too.
        QCOMPARE(HomeScreen::formatSpeed(0), "0 КБ/с");
        QCOMPARE(HomeScreen::formatSpeed(300 * 1024), "300 КБ/с");
        QCOMPARE(HomeScreen::formatSpeed(5 * 1024 * 1024 + 512 * 1024), "5.5 МБ/с");
    }

    void connectsAndDisconnectsWithTheButton()
    {
        auto c = env.client(true, {env.link("A")});
        QTRY_VERIFY(home(*c));
        HomeScreen *screen = home(*c);
        QTRY_VERIFY(c->session->servers().selectedServer());
        QTRY_COMPARE(textOf(screen, "serverRegion"), "A");
        QCOMPARE(textOf(screen, "statusText"), "Не подключено");
        QCOMPARE(screen->findChild<ConnectButton *>()->label(), "Подключиться");

        pressConnect(screen);
        QTRY_COMPARE(screen->findChild<ConnectButton *>()->label(), "Подключение...");
        QCOMPARE(textOf(screen, "statusText"), "Подключение...");
        pressConnect(screen); // ignored while connecting
        QTRY_COMPARE_WITH_TIMEOUT(screen->findChild<ConnectButton *>()->label(), "Отключиться", 15000);
        QTRY_COMPARE(textOf(screen, "statusRegion"), "A");
        QVERIFY(screen->findChild<QWidget *>("statistics")->isVisibleTo(screen));
        // The clock shows this value for one second only; polling catches it as it passes.
        QTRY_COMPARE(textOf(screen, "timeValue"), "00:00:01");
        QVERIFY(textOf(screen, "speedValue").startsWith("↓ "));
        // The ending fits КБ/с as well as МБ/с, so the case does not depend on how much traffic
        // flows.
        QVERIFY(textOf(screen, "speedValue").endsWith("Б/с"));
        const QString log = appLog();
        QVERIFY(log.contains("🔵 [HomeScreen] Кнопка подключения нажата"));
        QVERIFY(log.contains("🔵 [HomeScreen] Вызываем connect() для A"));

        // Statistics off: no cards, even while connected.
        await(c->settings.setShowStatistics(false));
        // The connection is still up here, so the cards go because of the setting alone.
        QTRY_VERIFY(!screen->findChild<QWidget *>("statistics")->isVisibleTo(screen));

        pressConnect(screen);
        QTRY_COMPARE_WITH_TIMEOUT(screen->findChild<ConnectButton *>()->label(), "Подключиться", 10000);
        QCOMPARE(env.proxyMode(), "'none'");
        QVERIFY(appLog().contains("🔵 [HomeScreen] Вызываем disconnect()"));
        // The time must go back to zero after a disconnect, or the next connection would start
        // from the old count.
        QTRY_COMPARE(screen->connectionTime(), 0s);

        // The tray's entry does what the button does.
        QTRY_VERIFY(c->app->navigator()->isTrayReady());
        // The entry is found by its property because its text changes with the state. The pointer
        // is used through a connect and a disconnect, so the menu has to update this action in
        // place and not replace it.
        QAction *toggle = nullptr;
        for (QAction *action : c->tray.menu()->actions())
            if (action->property("trayKey") == "toggle")
                toggle = action;
        QVERIFY(toggle);
        QCOMPARE(toggle->text(), "Подключить");
        toggle->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(screen->findChild<ConnectButton *>()->label(), "Отключиться", 15000);
        QTRY_COMPARE(toggle->text(), "Отключить");
        toggle->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(screen->findChild<ConnectButton *>()->label(), "Подключиться", 10000);
        QCOMPARE(env.proxyMode(), "'none'");
    }

    void withoutServersThereIsNoServerCardAndConnectDoesNothing()
    {
        auto c = env.client(true, {});
        QTRY_VERIFY(home(*c));
        HomeScreen *screen = home(*c);
        // Before the loading ends an empty list proves nothing; the checks below are about a list
        // that is known to be empty.
        QTRY_VERIFY(!c->session->servers().isLoading());
        QVERIFY(!c->session->servers().selectedServer());
        QVERIFY(!screen->findChild<QWidget *>("serverCard")->isVisibleTo(screen));
        pressConnect(screen);
        // These checks do not poll: the press itself must write the log line and show the notice
        // before the click returns, and the connection must not leave its idle state.
        QVERIFY(appLog().contains("❌ [HomeScreen] ОШИБКА: selectedServer == null!"));
        QCOMPARE(c->app->notice()->text(), "Нет серверов для подключения: обновите список");
        QCOMPARE(c->session->connection().status(), VpnStatus::disconnected);
    }

    void ipRefreshReportsItsOutcome()
    {
        auto c = env.client(true, {env.link("A")});
        QTRY_VERIFY(home(*c));
        HomeScreen *screen = home(*c);
        // Waits for the first lookup to finish, so that the click below starts a refresh of its
        // own.
        QTRY_COMPARE(textOf(screen, "ipValue"), "203.0.113.7");
        QCOMPARE(textOf(screen, "locationValue"), "Амстердам, Нидерланды");
        QTest::mouseClick(screen->findChild<QWidget *>("ipRefreshButton"), Qt::LeftButton);
        QTRY_COMPARE(c->app->notice()->text(), "IP адрес обновлен: 203.0.113.7");
        QCOMPARE(c->app->notice()->color(), VpnColors::successStrong());

        // Both sources of the address are made to fail, as one that still works could supply an
        // address and hide the error.
        c->account.service.setIpJsonAnswer({500, {}, "application/json", 0ms, false});
        c->account.service.setIpTextAnswer({500, {}, "text/plain", 0ms, false});
        QTest::mouseClick(screen->findChild<QWidget *>("ipRefreshButton"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(c->app->notice()->text(), "Не удалось обновить IP адрес. Проверьте подключение к интернету.",
                                  10000);
        QCOMPARE(c->app->notice()->actionButton()->text(), "Повторить");
        QCOMPARE(textOf(screen, "ipValue"), "Не удалось получить");
        // The address ends in 9 instead of 7, so the check below can pass only with the new
        // answer. The text source goes on failing, which leaves the JSON answer as the one that
        // counts.
        c->account.service.setIpJsonAnswer({200, R"({"ip":"203.0.113.9"})", "application/json", 0ms, false});
        // A location from outside that looks like markup shows as the text it is.
        c->account.service.setGeolocationAnswer(
            {200, R"({"status":"success","country":"Нидерланды","city":"<b>Амстердам</b>"})", "application/json", 0ms, false});
        // Goes through the notice's own "Повторить" button, to show that it really starts another
        // refresh.
        QTest::mouseClick(c->app->notice()->actionButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(textOf(screen, "ipValue"), "203.0.113.9", 10000);
        const auto *location = screen->findChild<QLabel *>("locationValue");
        QTRY_COMPARE(location->text(), "<b>Амстердам</b>, Нидерланды");
        QCOMPARE(location->textFormat(), Qt::PlainText);
        // A tooltip has no text format to set, and Qt shows text that looks like markup as rich
        // text. The tooltip therefore carries the escaped form, while the label, set to plain
        // text, keeps the raw one.
        QCOMPARE(location->toolTip(), "&lt;b&gt;Амстердам&lt;/b&gt;, Нидерланды");
    }

    void fastestServerWaitsForTheMeasurement()
    {
        auto c = env.client(true, {env.link("A"), env.link("B")});
        QTRY_VERIFY(home(*c));
        HomeScreen *screen = home(*c);
        QTRY_VERIFY(screen->findChild<QWidget *>("serverCard")->isVisibleTo(screen));
        QPushButton *fastest = screen->findChild<QPushButton *>("fastestButton");
        // The client's own start has to be over first, or a measurement still running could leave
        // the button disabled with its other text.
        QTRY_VERIFY_WITH_TIMEOUT(c->settled(), 20000);
        QCOMPARE(fastest->text(), "Оптимальный сервер");
        QVERIFY(fastest->isEnabled());
        // Kept and awaited later, so that the button can be checked while the measurement runs.
        auto measuring = c->session->servers().measurePingForAllServers();
        QTRY_VERIFY(!fastest->isEnabled());
        QCOMPARE(fastest->text(), "Измерение пинга...");
        await(std::move(measuring));
        // Polled, because the button may follow the end of the measurement only in a later turn of
        // the event loop.
        QTRY_VERIFY(fastest->isEnabled());
        QTRY_VERIFY(screen->findChild<QLabel *>("serverPing")->text().endsWith("ms"));
    }

    void opensTheServerListAndTheSettings()
    {
        auto c = env.client(true, {env.link("A")});
        QTRY_VERIFY(home(*c));
        HomeScreen *screen = home(*c);
        QTRY_VERIFY(screen->findChild<QWidget *>("serverCard")->isVisibleTo(screen));
        QTest::mouseClick(screen->findChild<QWidget *>("serverRow"), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<ServerListScreen *>(c->app->currentPage()));
        c->app->popPage();
        // The navigator has to be the current page again before the button on home is clicked.
        QTRY_COMPARE(c->app->currentPage(), c->app->navigator());
        QTest::mouseClick(screen->findChild<QWidget *>("headerSettingsButton"), Qt::LeftButton);
        // The settings open here as a page of their own: currentPage() is the screen itself and no
        // longer the navigator with its tabs.
        QTRY_VERIFY(qobject_cast<SettingsScreen *>(c->app->currentPage()));
    }

    // A block that holds without a connection (the core died under the kill switch, or an
    // earlier run left it) is said on home with the two ways back; the helper's end is
    // said as the protection interrupted.
    void aBlockWithoutAConnectionIsSaidWithTheWaysBack()
    {
        // On only while client() runs; the clients of other cases are made without the protection.
        env.withProtection = true;
        auto c = env.client(true, {env.link("A")});
        env.withProtection = false;
        QTRY_VERIFY(home(*c));
        QTRY_VERIFY_WITH_TIMEOUT(c->settled(), 20000); // the server list is there to connect to
        HomeScreen *screen = home(*c);
        auto *card = screen->findChild<QWidget *>("protectionCard");
        // The card exists from the start and is only hidden, so one pointer serves the whole case.
        QVERIFY(card && !card->isVisibleTo(screen));
        // Plays a block that holds while nothing is connected: the state is set by hand, and the
        // signal makes home read it.
        c->protection.held.blocked = true;
        emit c->protection.changed();
        QTRY_VERIFY(card->isVisibleTo(screen));
        QCOMPARE(textOf(screen, "protectionText"), "Интернет заблокирован до подключения VPN");
        auto *reconnect = screen->findChild<QPushButton *>("protectionReconnectButton");
        auto *lift = screen->findChild<QPushButton *>("protectionLiftButton");
        QCOMPARE(reconnect->text(), "Переподключиться");
        QVERIFY(lift->isVisibleTo(screen));
        QTest::mouseClick(lift, Qt::LeftButton, {}, lift->rect().center());
        // The count proves that the click asked the protection to lift the block exactly once, and
        // did not just hide the card.
        QTRY_COMPARE(c->protection.unblocks, 1);
        QTRY_VERIFY(!card->isVisibleTo(screen));

        // Blocked a second time, because the lift above ended the first block and the helper's end
        // is to be tried while one holds.
        c->protection.held.blocked = true;
        emit c->protection.changed();
        QTRY_VERIFY(card->isVisibleTo(screen));
        emit c->protection.vanished();
        QTRY_COMPARE(textOf(screen, "protectionText"), "Защита прервана");
        // With the helper gone there is nobody to ask for the lift, so only the way through a new
        // connection is offered.
        QVERIFY(!lift->isVisibleTo(screen));
        // "Переподключиться" connects to the chosen server.
        QTest::mouseClick(reconnect, Qt::LeftButton, {}, reconnect->rect().center());
        QTRY_VERIFY_WITH_TIMEOUT(c->session->connection().isConnected(), 10000);
        // Ends the connection before the client goes, so that the case leaves none running in the
        // shared environment.
        QVERIFY(await(c->session->connection().disconnect()));
    }
};

QTEST_MAIN(TestHomeScreen)
#include "tst_HomeScreen.moc"
