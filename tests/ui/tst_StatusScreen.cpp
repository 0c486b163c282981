/*
 * Checks the status tab as a user reads it, through the labels of a running client window. The
 * connection test walks one client from disconnected through connecting and connected back to
 * disconnected, comparing heading, detail and information cards with the session's own state at
 * each stop. State arrives through the event loop, so most steps first wait with a QTRY macro and
 * only then read values that must already agree. The data-driven tests and the latency test need
 * no window and check the text helpers alone.
 */
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>

#include "providers/TunnelHealth.h"
#include "ui/utils/TrafficText.h"

#include "support/AppFixture.h"
#include "ui/MainNavigator.h"
#include "ui/screens/StatusScreen.h"
#include "ui/utils/DurationText.h"

using namespace std::chrono_literals;

// The environment is started once and shared by the tests. A test that needs a window makes its
// own client from it, so one test's connection does not carry over into the next.
class TestStatusScreen : public QObject
{
    Q_OBJECT

    AppEnvironment env;

    // Finds the screen by its tab position, 2. The navigator must exist already, which is why
    // callers wait for it first; the cast gives null if another kind of page sits at that
    // position.
    static StatusScreen *tab(AppEnvironment::Client &c) { return qobject_cast<StatusScreen *>(c.app->navigator()->tab(2)); }
    static QString heading(StatusScreen *s) { return s->findChild<QLabel *>("statusHeading")->text(); }
    static QString detail(StatusScreen *s) { return s->findChild<QLabel *>("statusDetail")->text(); }
    // Turns each card into "title=value", the title being a property of the value label's parent
    // widget. The list keeps the order in which findChildren meets the labels, and the connection
    // test relies on that order when it picks cards by index.
    static QStringList cardValues(StatusScreen *s)
    {
        QStringList values;
        for (const QLabel *value : s->findChildren<QLabel *>("infoValue"))
            values << value->parentWidget()->property("title").toString() + "=" + value->text();
        return values;
    }

private slots:
    // A failed check here makes Qt Test skip the test functions, so none of them runs without a
    // started environment.
    void initTestCase() { QVERIFY(env.start()); }

    void formatsDurations_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("text");
        // One form on home and here.
        QTest::newRow("zero") << 0 << "00:00:00";
        QTest::newRow("5 s") << 5 << "00:00:05";
        // The last value before the hour field changes: 59 * 60 + 59 = 3599.
        QTest::newRow("59:59") << 3599 << "00:59:59";
        QTest::newRow("one hour") << 3600 << "01:00:00";
        // Each field gets its own part: 3725 = 1 * 3600 + 2 * 60 + 5.
        QTest::newRow("1:02:05") << 3725 << "01:02:05";
        // Hours do not wrap into days and may take a third digit: 360000 / 3600 = 100.
        QTest::newRow("100 h") << 360000 << "100:00:00";
    }
    void formatsDurations()
    {
        QFETCH(int, seconds);
        QFETCH(QString, text);
        QCOMPARE(DurationText::clock(std::chrono::seconds(seconds)), text);
    }

    void followsTheConnectionThroughItsStates()
    {
        auto c = env.client(true, {env.link("A")});
        QTRY_VERIFY(c->app->navigator());
        StatusScreen *status = tab(*c);
        QCOMPARE(heading(status), "VPN не подключён");
        QCOMPARE(detail(status), "Подключитесь к серверу, чтобы увидеть статистику");
        // Said once, by the card alone.
        QCOMPARE(visibleTexts(status), QStringList({"Статус", "Статус подключения", "VPN не подключён",
                                                     "Подключитесь к серверу, чтобы увидеть статистику"}));

        VpnProvider &vpn = c->session->connection();
        // The selection may arrive after the navigator does, and the next line dereferences it.
        QTRY_VERIFY(c->session->servers().selectedServer());
        // The task is kept instead of awaited at once, so that the heading can be read while the
        // connection is still being made. It is awaited only after the checks of the connecting
        // state.
        auto connecting = vpn.connect(*c->session->servers().selectedServer());
        QTRY_COMPARE(heading(status), "Подключение...");
        QCOMPARE(detail(status), "Устанавливаем защищённое соединение");
        QVERIFY(!visibleTexts(status).contains("Информация о подключении")); // not the information cards yet
        QVERIFY(await(std::move(connecting)));

        // Connected is said once traffic went through the tunnel.
        if (c->session->health().state() == TunnelHealth::State::unknown)
            QCOMPARE(heading(status), "Проверка соединения...");
        // Health may already be known when connect returns, so the intermediate heading is checked
        // only if the state is still unknown. This final heading has to come in either case.
        QTRY_COMPARE(heading(status), "VPN подключён");
        QCOMPARE(detail(status), "Сервер: A");
        // The address card is compared with the session's looked-up address below, so the lookup
        // has to finish before the cards are read.
        QTRY_VERIFY(!c->session->address().isLoading());
        const QStringList values = cardValues(status);
        // A failed comparison leaves the function, so the indexes 0 to 5 below are within the
        // list.
        QCOMPARE(values.size(), 6);
        QCOMPARE(values[0], "Сервер=A");
        QCOMPARE(values[1], "IP адрес=" + c->session->address().ipInfo().ip()); // the public address, not the server's host
        // The ping may not have been measured yet: both the dash and a figure such as "Пинг=42ms"
        // pass.
        QVERIFY(values[2] == "Пинг=—" || QRegularExpression("^Пинг=\\d+ms$").match(values[2]).hasMatch());
        QCOMPARE(values[3], "Использованный трафик=" + TrafficText::of(c->session->auth().user()->trafficUsed()));
        QCOMPARE(values[4], "Ядро=V2Ray 4.34.0"); // the test's core, as what it is
        // The last digit is left open, so any session time from 00:00:00 to 00:00:09 passes.
        QVERIFY(values[5].startsWith("Длительность сессии=00:00:0"));
        // The session time counts on in the card it has (nothing is rebuilt each second).
        const QPointer<QLabel> duration = status->findChildren<QLabel *>("infoValue").value(5);
        const QString started = duration->text();
        // The wait ends when the text changes or when the label is deleted, which sets the
        // QPointer to null. The check after it tells the two apart: a rebuilt card fails there.
        QTRY_VERIFY_WITH_TIMEOUT(!duration || duration->text() != started, 5000);
        QVERIFY(duration);
        QVERIFY(visibleTexts(status).contains("Ваш текущий IP адрес"));

        QVERIFY(await(vpn.disconnect()));
        QTRY_COMPARE(heading(status), "VPN не подключён");
        QVERIFY(cardValues(status).isEmpty());
    }

    void trafficIsInTheInterfacesLanguage_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("shown");
        QTest::newRow("gigabytes") << "1.2 GB" << "1.2 ГБ";
        QTest::newRow("bytes") << "0 B" << "0 Б";
        // Two changes in one row: a space is put between number and unit, and the binary unit gets
        // the same Russian form as a decimal one.
        QTest::newRow("no space, binary") << "512MiB" << "512 МБ";
        QTest::newRow("anything else as it came") << "безлимит" << "безлимит";
    }
    void trafficIsInTheInterfacesLanguage()
    {
        QFETCH(QString, given);
        QFETCH(QString, shown);
        QCOMPARE(TrafficText::of(given), shown);
    }

    void measuredLatencyIsShown()
    {
        QCOMPARE(StatusScreen::pingText(std::nullopt), "—");
        ServerModel server = ServerModel::fromVlessLink(env.link("A"));
        // A server just made from its link has no measured ping, and reads the same as no server
        // at all.
        QCOMPARE(StatusScreen::pingText(server), "—");
        server.setPing(42);
        QCOMPARE(StatusScreen::pingText(server), "42ms"); // every latency in one form
    }

    void failedConnectShowsTheError()
    {
        // A server that does not answer.
        const QString dead = QStringLiteral("vless://%1@127.0.0.1:1?type=tcp&security=none#Dead").arg(AppEnvironment::userId);
        auto c = env.client(true, {dead});
        QTRY_VERIFY(c->app->navigator());
        StatusScreen *status = tab(*c);
        QTRY_VERIFY(c->session->servers().selectedServer());
        const bool connected = await(c->session->connection().connect(*c->session->servers().selectedServer()));
        // Which branch applies depends on the core, so the status after the attempt decides. In
        // the error branch the heading is compared without waiting: it has to be up to date by the
        // time connect has finished.
        if (c->session->connection().status() == VpnStatus::error) {
            QVERIFY(!connected);
            QCOMPARE(heading(status), "Ошибка подключения");
            QVERIFY(!detail(status).isEmpty());
        } else {
            // The core may accept locally and fail only per request: then it is connected.
            QCOMPARE(c->session->connection().status(), VpnStatus::connected);
        }
    }
};

QTEST_MAIN(TestStatusScreen)
#include "tst_StatusScreen.moc"
