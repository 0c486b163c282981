#include <csignal>

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTemporaryDir>

#include "platform/linux/LinuxSystemEvents.h"
#include "providers/ConnectionKeeper.h"
#include "providers/ServerProvider.h"
#include "support/AppLog.h"
#include "support/FakeLogind.h"
#include "support/SessionFixture.h"
#include "support/ServerCore.h"
#include "services/RealDelayService.h"
#include "utils/TcpProbe.h"

using namespace std::chrono_literals;

// The keeper in a whole session over real cores, in the test's own network namespace: the
// server core stopped and started again, the connectivity stub gone, the client core
// killed, and logind's resume signal from a fake logind on a private system bus. The
// figures it prints are measured, not asserted.
class TestConnectionKeeper : public QObject
{
    Q_OBJECT

    FakeLogind logind;
    SessionEnvironment env;
    std::unique_ptr<LinuxSystemEvents> events;

    std::unique_ptr<SessionEnvironment::Client> connected(Session::Options options)
    {
        auto c = env.client(true, 2, options, 60s, {}, true, events.get());
        if (!await(c->session->connection().connect(c->session->servers().servers().first())))
            return nullptr;
        if (!QTest::qWaitFor([&] { return c->session->health().state() == TunnelHealth::State::healthy; }, 5000))
            return nullptr;
        return c;
    }

    qint64 corePid() const
    {
        const std::optional<CoreRecord::Entry> entry = CoreRecord(env.work.filePath("record/core.json")).read();
        return entry ? qint64(entry->pid) : 0;
    }

    void killCore() const { ::kill(pid_t(corePid()), SIGKILL); }

    static bool coreListening() { return await(TcpProbe::canConnect("127.0.0.1", 10808, 200ms)); }

private slots:
    void initTestCase()
    {
        QVERIFY(logind.start()); // before anything reaches for the system bus
        QVERIFY(env.start({"d3b5c2a4-1f5e-4c8b-9a7d-0e6f5a4b3c21", "9a1c7e52-4b0d-4f6e-8c3a-2d5b7e9f1a04"}));
        events = std::make_unique<LinuxSystemEvents>();
        events->install(); // no network information backend here: the resume part is what counts
    }

    void cleanup()
    {
        // Whatever a case stopped runs again for the next.
        if (!await(TcpProbe::canConnect("127.0.0.1", quint16(QUrl(env.server->link(0, "A")).port()), 200ms)))
            QVERIFY(env.server->start());
        if (!env.connectivity)
            QVERIFY(env.startConnectivity());
    }

    // The server goes away while connected: "unreachable" within two check periods, and
    // connected again by itself once it is back.
    void serverLossAndReturn()
    {
        auto c = connected(env.options());
        QVERIFY(c);
        TunnelHealth &health = c->session->health();
        QSignalSpy unreachable(&c->session->keeper(), &ConnectionKeeper::serverUnreachable);
        QElapsedTimer timer;
        timer.start();
        env.server->stop();
        QTRY_COMPARE_WITH_TIMEOUT(health.state(), TunnelHealth::State::serverUnreachable, 5000);
        qInfo("figure: server lost -> unreachable %lld ms (check period 300 ms)", timer.elapsed());
        QCOMPARE(unreachable.count(), 1);
        QCOMPARE(unreachable.first().first().toString(), "A");
        QVERIFY(!health.lastCheck()->result.ok);
        QVERIFY(c->session->connection().isConnected()); // the user decides: the fastest other server

        QVERIFY(env.server->start());
        QTRY_COMPARE_WITH_TIMEOUT(health.state(), TunnelHealth::State::healthy, 5000);
        QVERIFY(health.lastCheck()->result.ok);
        QCOMPARE(unreachable.count(), 1);
    }

    // Nothing answers directly either: the network is down, and back.
    void noNetworkWhenDirectFailsToo()
    {
        auto c = connected(env.options());
        QVERIFY(c);
        env.stopConnectivity();
        QTRY_COMPARE_WITH_TIMEOUT(c->session->health().state(), TunnelHealth::State::noNetwork, 8000);
        QVERIFY(env.startConnectivity());
        QTRY_COMPARE_WITH_TIMEOUT(c->session->health().state(), TunnelHealth::State::healthy, 5000);
    }

    // The "Оптимальный сервер" way out: the fastest measured other server, chosen and connected.
    void switchesToTheFastestOtherServer()
    {
        auto c = connected(env.options());
        QVERIFY(c);
        ServerProvider &servers = c->session->servers();
        await(servers.measurePingForAllServers());
        QVERIFY(c->session->keeper().fastestOtherServer());
        QCOMPARE(c->session->keeper().fastestOtherServer()->region(), "B");
        QVERIFY(await(c->session->keeper().switchToFastestServer()));
        QCOMPARE(c->session->connection().currentServer()->region(), "B");
        QCOMPARE(servers.selectedServer()->region(), "B");
    }

    // The core dies once: the same server again, proxy on; the core's own start-to-port
    // time of a connect in the same run beside it.
    void coreDeathReconnects()
    {
        QElapsedTimer timer;
        timer.start();
        auto c = connected(env.options());
        QVERIFY(c);
        VpnProvider &vpn = c->session->connection();
        const QString id = vpn.currentServer()->id();
        QSignalSpy lost(&vpn, &VpnProvider::connectionLost);
        QSignalSpy reconnected(&c->session->keeper(), &ConnectionKeeper::reconnected);
        const qint64 firstPid = corePid();
        QVERIFY(await(vpn.disconnect()));
        timer.restart();
        QVERIFY(await(vpn.connect(*c->session->servers().server(id))));
        const qint64 connectTime = timer.elapsed();

        timer.restart();
        killCore();
        QTRY_COMPARE_WITH_TIMEOUT(reconnected.count(), 1, 5000);
        qInfo("figure: core killed -> reconnected %lld ms (a connect in the same run: %lld ms)", timer.elapsed(),
              connectTime);
        QCOMPARE(lost.count(), 1);
        QVERIFY(vpn.isConnected());
        QCOMPARE(vpn.currentServer()->id(), id);
        QVERIFY(corePid() != firstPid && corePid() != 0);
        QCOMPARE(env.proxyMode(), "'manual'");
        QVERIFY(!c->session->keeper().isReconnecting());
    }

    // Deaths past the limit: no more reconnects, the error shown, the user's proxy back.
    void repeatedDeathsStopAtTheLimit()
    {
        Session::Options options = env.options();
        options.keeper.reconnectLimit = 2;
        auto c = connected(options);
        QVERIFY(c);
        VpnProvider &vpn = c->session->connection();
        QSignalSpy reconnected(&c->session->keeper(), &ConnectionKeeper::reconnected);
        QSignalSpy gaveUp(&c->session->keeper(), &ConnectionKeeper::gaveUp);
        for (int i = 1; i <= 2; ++i) {
            killCore();
            QTRY_COMPARE_WITH_TIMEOUT(reconnected.count(), i, 5000);
            QTRY_VERIFY(vpn.isConnected());
        }
        killCore();
        QTRY_COMPARE_WITH_TIMEOUT(gaveUp.count(), 1, 5000);
        QCOMPARE(gaveUp.first().first().toString(),
                 "Соединение прерывается слишком часто: автоматическое переподключение остановлено");
        QTest::qWait(300);
        QCOMPARE(reconnected.count(), 2);
        QCOMPARE(vpn.status(), VpnStatus::error);
        QVERIFY(vpn.errorMessage().has_value());
        QTRY_COMPARE(env.proxyMode(), "'none'");
        QVERIFY(!coreListening());
    }

    // A resume runs a check at once; with the server gone meanwhile, one restart of the
    // core, then the unreachable look.
    void resumeChecksThenRestarts()
    {
        Session::Options options = env.options();
        options.health.period = 10s; // only the resume checks here
        auto c = connected(options);
        QVERIFY(c);
        TunnelHealth &health = c->session->health();
        QSignalSpy checked(&health, &TunnelHealth::checked);
        const qint64 firstPid = corePid();
        QElapsedTimer timer;
        timer.start();
        QVERIFY(logind.prepareForSleep(false));
        QTRY_COMPARE_WITH_TIMEOUT(checked.count(), 1, 5000);
        qInfo("figure: resume signal -> healthy check %lld ms (check period 10 s here, 30 s by default)", timer.elapsed());
        QVERIFY(checked.first().first().toBool());
        QCOMPARE(corePid(), firstPid);

        env.server->stop();
        QVERIFY(logind.prepareForSleep(true)); // going to sleep: nothing to do
        QVERIFY(logind.prepareForSleep(false));
        QTRY_COMPARE_WITH_TIMEOUT(health.state(), TunnelHealth::State::serverUnreachable, 8000);
        QVERIFY(corePid() != firstPid);
        QVERIFY(c->session->connection().isConnected());
        QCOMPARE(appLog().count("Connection: the tunnel does not work, restarting the core"), 1);
    }

    // The user's disconnect while a reconnect waits: nothing reconnects afterwards.
    void disconnectCancelsAPendingReconnect()
    {
        Session::Options options = env.options();
        options.keeper.reconnectDelays = {300ms, 300ms, 300ms};
        auto c = connected(options);
        QVERIFY(c);
        VpnProvider &vpn = c->session->connection();
        QSignalSpy lost(&vpn, &VpnProvider::connectionLost);
        killCore();
        QTRY_COMPARE(lost.count(), 1);
        QVERIFY(c->session->keeper().isReconnecting());
        QVERIFY(await(vpn.disconnect()));
        QVERIFY(!c->session->keeper().isReconnecting());
        QTest::qWait(1200);
        QCOMPARE(vpn.status(), VpnStatus::disconnected);
        QVERIFY(!coreListening());
        QCOMPARE(env.proxyMode(), "'none'");
    }

    // The connected server hangs (its core frozen) while the network works: after two
    // checks in a row the client measures the others and moves to the fastest working one
    // by itself, which becomes the selected server, and says so. It never switches back on
    // its own, and past its limit of switches it stays with the warning; with no internet
    // at all it does not switch.
    void anUnreachableServerIsLeftForAWorkingOne()
    {
        QTemporaryDir elsewhere;
        ServerCore other(elsewhere.path(), {"d3b5c2a4-1f5e-4c8b-9a7d-0e6f5a4b3c21"});
        QVERIFY(other.start());
        RealDelayService::Options measuring;
        measuring.url = env.connectivityUrl();
        measuring.connectTimeout = 1500ms;
        measuring.totalTimeout = 3000ms;
        RealDelayService delays(env.control, measuring);
        Session::Options options = env.options();
        options.keeper.switchLimit = 1;
        const QStringList links{env.server->link(0, "A"), other.link(0, "B")};
        auto c = env.client(false, 0, options, 60s, [&links](SessionEnvironment::Client &client) {
            client.account.service.setAccount(AccountFixture::activeKey,
                                              FakeVexloraService::subscription(true, true, "ACTIVE", links));
            await(client.account.auth->login(AccountFixture::activeKey));
        }, true, nullptr, &delays);
        QTRY_COMPARE(c->session->servers().servers().size(), 2);
        const ServerModel a = *c->session->servers().server(ServerModel::fromVlessLink(links[0]).id());
        QVERIFY(await(c->session->connection().connect(a)));
        QTRY_COMPARE_WITH_TIMEOUT(c->session->health().state(), TunnelHealth::State::healthy, 5000);
        QSignalSpy switched(&c->session->keeper(), &ConnectionKeeper::switchedServer);

        // No internet at all: not a server's fault, no switch.
        env.stopConnectivity();
        QTRY_COMPARE_WITH_TIMEOUT(c->session->health().state(), TunnelHealth::State::noNetwork, 10000);
        QTest::qWait(2000);
        QCOMPARE(switched.count(), 0);
        QVERIFY(env.startConnectivity());
        QTRY_COMPARE_WITH_TIMEOUT(c->session->health().state(), TunnelHealth::State::healthy, 10000);

        QElapsedTimer timer;
        timer.start();
        ::kill(pid_t(env.server->processId()), SIGSTOP);
        // Meanwhile the system proxy never points at a port where no core listens.
        bool strandedProxy = false;
        // (The core is asked before and after the proxy is read: a proxy that points at the
        // core is switched back before that core stops, and on only once the next listens.)
        const bool done = QTest::qWaitFor([&] {
            const bool before = coreListening();
            const bool manual = env.proxyMode() == u"'manual'";
            if (manual && !before && !coreListening())
                strandedProxy = true;
            return switched.count() == 1;
        }, 20000);
        QVERIFY(done);
        QVERIFY(!strandedProxy);
        QCOMPARE(switched.first().at(0).toString(), "A");
        QCOMPARE(switched.first().at(1).toString(), "B");
        QTRY_COMPARE_WITH_TIMEOUT(c->session->health().state(), TunnelHealth::State::healthy, 5000);
        qInfo("figure: server frozen -> traffic through the other %lld ms (checks every 300 ms, 1 s deadline)",
              timer.elapsed());
        QCOMPARE(c->session->connection().currentServer()->region(), "B");
        QCOMPARE(c->session->servers().selectedServer()->region(), "B");
        QCOMPARE(c->settings.settings().lastConnectedServerId(), std::optional<QString>(c->session->connection().currentServer()->id()));
        ::kill(pid_t(env.server->processId()), SIGCONT);

        // B hangs too: past the limit (one here), it stays with the warning.
        ::kill(pid_t(other.processId()), SIGSTOP);
        QTRY_COMPARE_WITH_TIMEOUT(c->session->health().state(), TunnelHealth::State::serverUnreachable, 10000);
        QTest::qWait(3000);
        QCOMPARE(switched.count(), 1);
        QCOMPARE(c->session->connection().currentServer()->region(), "B");
        ::kill(pid_t(other.processId()), SIGCONT);
        QVERIFY(await(c->session->connection().disconnect()));
    }
};

QTEST_GUILESS_MAIN(TestConnectionKeeper)
#include "tst_ConnectionKeeper.moc"
