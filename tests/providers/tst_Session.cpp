#include <csignal>

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "providers/AuthProvider.h"
#include "providers/ServerProvider.h"
#include "providers/Session.h"
#include "providers/SubscriptionProvider.h"
#include "services/SettingsService.h"
#include "services/SubscriptionMonitorService.h"
#include "support/AccountFixture.h"
#include "support/AppLog.h"
#include "support/SessionFixture.h"
#include "utils/TcpProbe.h"

using namespace std::chrono_literals;

// The session as the start-up builds it, without a window: the fake service, the test
// keyring, GNOME's proxy settings in a keyfile and a real core (Debian's v2ray) against a
// server core, in the test's own network namespace.
class TestSession : public QObject
{
    Q_OBJECT

    SessionEnvironment env;

    QStringList links(int count) const { return env.links(count); }

    std::unique_ptr<SessionEnvironment::Client> client(bool signedIn, int servers = 2,
                                                       std::chrono::milliseconds monitorInterval = 60s,
                                                       const std::function<void(SessionEnvironment::Client &)> &before = {},
                                                       bool loadStored = true)
    {
        Session::Options options = env.options();
        options.autoConnectDelay = 1500ms; // room for a sign-out or a refresh inside the wait
        options.ping = PingService(PingService::Options{500ms, 64});
        options.keeper.reconnectLimit = 0; // a lost connection stays lost here
        return env.client(signedIn, servers, options, monitorInterval, before, loadStored);
    }

    static QStringList regions(const QList<ServerModel> &servers)
    {
        QStringList names;
        for (const ServerModel &s : servers)
            names << s.region();
        return names;
    }

    static bool coreListening() { return await(TcpProbe::canConnect("127.0.0.1", 10808, 200ms)); }

private slots:
    void initTestCase()
    {
        QVERIFY(env.start({"d3b5c2a4-1f5e-4c8b-9a7d-0e6f5a4b3c21", "9a1c7e52-4b0d-4f6e-8c3a-2d5b7e9f1a04",
                               "5e8f2a61-3c7d-4b9e-a1f0-6d2c8b4e7a13"}));
    }

    // The core ends from outside: the holder says so at once, not at its next tick.
    void coreDeathIsAnnouncedAtOnce()
    {
        auto c = client(true);
        VpnProvider &vpn = c->session->connection();
        QVERIFY(await(vpn.connect(c->session->servers().servers().first())));
        QSignalSpy lost(&vpn, &VpnProvider::connectionLost);
        QSignalSpy changed(&vpn, &VpnProvider::changed);
        QElapsedTimer timer;
        timer.start();
        ::kill(pid_t(CoreRecord(env.work.filePath("record/core.json")).read()->pid), SIGKILL);
        QVERIFY(QTest::qWaitFor([&] { return !lost.isEmpty(); }, 2000));
        // Well before the holder's one-second tick: pushed, not polled (the figure is in bench_xray).
        QVERIFY2(timer.elapsed() < 500, qPrintable(QString::number(timer.elapsed())));
        QVERIFY(!changed.isEmpty());
        QVERIFY(!vpn.isConnected());
        QCOMPARE(lost.first().first().toString(), "Ядро Xray неожиданно завершило работу");
        QTRY_COMPARE(env.proxyMode(), "'none'");
        // No second notice for our own later disconnect.
        QVERIFY(await(vpn.disconnect()));
        QCOMPARE(lost.count(), 1);
    }

    // The monitor's minute check brings a fresh list: the holder shows it, and a favourite
    // toggled afterwards keeps it in the store.
    void monitorCheckReachesTheServerHolder()
    {
        auto c = client(true, 2, 200ms);
        ServerProvider &servers = c->session->servers();
        QCOMPARE(regions(servers.servers()), QStringList({"A", "B"}));
        c->account.service.setAccount(AccountFixture::activeKey,
                                      FakeVexloraService::subscription(true, true, "ACTIVE", links(3)));
        await(c->session->startSignedInPeriod());
        QTRY_COMPARE_WITH_TIMEOUT(regions(servers.servers()), QStringList({"A", "B", "C"}), 5000);
        c->monitorStop();
        servers.toggleFavorite(servers.servers().first());
        QTRY_VERIFY(c->account.storage.getServers().first().is_favorite());
        QCOMPARE(regions(c->account.storage.getServers()), QStringList({"A", "B", "C"}));
    }

    void autoConnectWaitsThenChecksAgain_data()
    {
        QTest::addColumn<QString>("during");
        QTest::addColumn<bool>("connects");
        QTest::newRow("nothing") << "" << true;
        QTest::newRow("sign-out") << "sign-out" << false;
        QTest::newRow("refresh without the server") << "refresh" << false;
    }
    void autoConnectWaitsThenChecksAgain()
    {
        QFETCH(QString, during);
        QFETCH(bool, connects);
        const QString lastId = ServerModel::fromVlessLink(links(2)[1]).id();
        auto c = client(true, 2, 60s, [&](SessionEnvironment::Client &fresh) {
            await(fresh.settings.setAutoConnect(true));
            await(fresh.settings.setLastConnectedServer(lastId));
        });
        bool done = false;
        auto starting = [](Session *session, bool *finished) -> QCoro::Task<> {
            co_await session->startSignedInPeriod();
            *finished = true;
        }(c->session.get(), &done);
        QTRY_VERIFY(appLog().contains("🔄 Автоподключение к серверу: B"));
        if (during == "sign-out") {
            await(c->session->auth().logout());
        } else if (during == "refresh") {
            // The list under the wait is replaced by one without the server.
            c->account.service.setAccount(AccountFixture::activeKey,
                                          FakeVexloraService::subscription(true, true, "ACTIVE", {links(1)}));
            await(c->session->servers().refreshServers());
            QCOMPARE(regions(c->session->servers().servers()), QStringList({"A"}));
        }
        QTRY_VERIFY_WITH_TIMEOUT(done, 15000);
        QCOMPARE(c->session->connection().isConnected(), connects);
        QCOMPARE(coreListening(), connects);
        if (connects)
            QCOMPARE(c->session->connection().currentServer()->id(), lastId);
    }

    // Expiry: disconnected, signed out, told why; a sign-out empties the server holder.
    void expiryDisconnectsSignsOutAndAlerts()
    {
        auto c = client(true, 2, 200ms);
        QSignalSpy alerts(c->session.get(), &Session::alert);
        await(c->session->startSignedInPeriod());
        QVERIFY(await(c->session->connection().connect(c->session->servers().servers().first())));
        c->account.setActive(true, QStringLiteral("expired"));
        QTRY_VERIFY_WITH_TIMEOUT(!c->session->auth().isAuthenticated() && !c->session->auth().isLoading(), 5000);
        QVERIFY(!c->session->connection().isConnected());
        QVERIFY(!coreListening());
        QCOMPARE(alerts.count(), 1);
        QCOMPARE(alerts.first().first().toString(), SubscriptionMonitorService::expiredNotice());
        QVERIFY(!c->session->servers().hasServers());
        QVERIFY(!await(c->account.storage.getShortUuid()));
        QVERIFY(!c->monitor->isMonitoring());
    }

    // A long stored list is not read before the window's first frame: the signed-in
    // period reads it.
    void storedListIsReadWhenTheSignedInPeriodStarts()
    {
        auto c = client(true, 2, 60s, {}, false);
        QVERIFY(!c->session->servers().hasServers());
        await(c->session->startSignedInPeriod());
        QCOMPARE(regions(c->session->servers().servers()), QStringList({"A", "B"}));
        QTRY_VERIFY(!c->session->servers().isPinging());
    }

    void signInFillsTheServerHolder()
    {
        auto c = client(false);
        QVERIFY(!c->session->servers().hasServers());
        QVERIFY(await(c->session->auth().login(AccountFixture::activeKey)));
        QCOMPARE(regions(c->session->servers().servers()), QStringList({"A", "B"}));
        QCOMPARE(c->session->servers().selectedServer()->region(), "A");
        QCOMPARE(c->session->auth().user()->username(), "demo-user");
    }
};

QTEST_GUILESS_MAIN(TestSession)
#include "tst_Session.moc"
