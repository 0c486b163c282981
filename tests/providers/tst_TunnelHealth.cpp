#include <QSignalSpy>
#include <QTest>

#include "fake_service/FakeVexloraService.h"
#include "support/Await.h"
#include "providers/TunnelHealth.h"

using namespace std::chrono_literals;

// The connectivity address is one fake service; another stands in for the core's HTTP
// inbound (a proxy receives the same request and answers it here itself).
class TestTunnelHealth : public QObject
{
    Q_OBJECT

    FakeVexloraService address;
    FakeVexloraService inbound;
    std::unique_ptr<ConnectivityCheck> check;
    std::unique_ptr<TunnelHealth> health;

    static FakeVexloraService::Answer answer(int status, bool silent = false)
    {
        return {status, QByteArray(), "text/plain", 0ms, silent};
    }

private slots:
    void initTestCase()
    {
        QVERIFY(address.listen());
        QVERIFY(inbound.listen());
    }
    void init()
    {
        address.setConnectivityAnswer(answer(204));
        inbound.setConnectivityAnswer(answer(204));
        check = std::make_unique<ConnectivityCheck>(ConnectivityCheck::Options{
            QUrl(QStringLiteral("http://127.0.0.1:%1/generate_204").arg(address.baseUrl().port())), 300ms,
            quint16(inbound.baseUrl().port())});
        health = std::make_unique<TunnelHealth>(*check, TunnelHealth::Options{30ms, 60ms, 60ms, 2});
    }
    void cleanup()
    {
        health.reset();
        check.reset();
    }

    // The server stops carrying traffic while the network works: unreachable after two
    // failed checks, and healthy again by itself once it carries traffic again.
    void unreachableServerAndRecovery()
    {
        health->watch();
        QTRY_COMPARE(health->state(), TunnelHealth::State::healthy);
        QVERIFY(health->lastCheck()->result.ok);
        inbound.setConnectivityAnswer(answer(502));
        QTRY_COMPARE(health->state(), TunnelHealth::State::serverUnreachable);
        QCOMPARE(health->lastCheck()->result.failure, "сервер не ответил");
        inbound.setConnectivityAnswer(answer(204));
        QTRY_COMPARE(health->state(), TunnelHealth::State::healthy);
    }

    // Nothing answers, directly either: the network is down.
    void noNetwork()
    {
        inbound.setConnectivityAnswer(answer(204, true));
        address.setConnectivityAnswer(answer(204, true));
        health->watch();
        QTRY_COMPARE_WITH_TIMEOUT(health->state(), TunnelHealth::State::noNetwork, 5000);
        inbound.setConnectivityAnswer(answer(204));
        QTRY_COMPARE_WITH_TIMEOUT(health->state(), TunnelHealth::State::healthy, 5000);
    }

    // A connection's first check is its verdict at once: a tunnel that carries nothing
    // is "unreachable" within the one deadline (the direct request went out beside it),
    // and only after a first check that worked is the state "healthy".
    void firstCheckIsTheVerdict()
    {
        inbound.setConnectivityAnswer(answer(204, true));
        ConnectivityCheck patient(ConnectivityCheck::Options{check->url(), 3s, check->tunnelPort()});
        health = std::make_unique<TunnelHealth>(patient, TunnelHealth::Options{0ms, 1h, 1h, 2});
        address.clearRequests();
        health->watch();
        QCOMPARE(health->state(), TunnelHealth::State::unknown);
        QTRY_VERIFY(!address.requests().isEmpty());
        QVERIFY(!health->lastCheck()); // asked directly while the tunnel's request waits
        QTRY_COMPARE_WITH_TIMEOUT(health->state(), TunnelHealth::State::serverUnreachable, 6000);
        QVERIFY(health->lastCheck()->result.timedOut);
        QCOMPARE(address.requests().size(), 1);
        health.reset();
        health = std::make_unique<TunnelHealth>(*check, TunnelHealth::Options{0ms, 1h, 1h, 2});

        inbound.setConnectivityAnswer(answer(204));
        health->watch(); // restarted: unknown again until its own first check
        QCOMPARE(health->state(), TunnelHealth::State::unknown);
        QTRY_COMPARE(health->state(), TunnelHealth::State::healthy);
    }

    // After a first check that worked, one failure is not a verdict; a stop drops the
    // answer under way and checks no more.
    void oneFailureAndStop()
    {
        health = std::make_unique<TunnelHealth>(*check, TunnelHealth::Options{10ms, 10s, 10s, 2});
        health->watch();
        QTRY_COMPARE(health->state(), TunnelHealth::State::healthy);
        inbound.setConnectivityAnswer(answer(503));
        QVERIFY(!await(health->recheck()));
        QCOMPARE(health->state(), TunnelHealth::State::healthy);

        inbound.setConnectivityAnswer(answer(204, true));
        health->checkNow();
        QSignalSpy changed(health.get(), &TunnelHealth::changed);
        health->stop();
        QCOMPARE(changed.count(), 1);
        QTest::qWait(500); // past the check's deadline
        QCOMPARE(changed.count(), 1);
        QCOMPARE(health->state(), TunnelHealth::State::unknown);
        QVERIFY(!health->lastCheck());
    }

    // A later failure is confirmed soon, not a whole period later.
    void failuresAreConfirmedSoon()
    {
        health = std::make_unique<TunnelHealth>(*check, TunnelHealth::Options{10ms, 1h, 50ms, 2});
        health->watch();
        QTRY_COMPARE(health->state(), TunnelHealth::State::healthy);
        inbound.setConnectivityAnswer(answer(502));
        QVERIFY(!await(health->recheck()));
        QTRY_COMPARE_WITH_TIMEOUT(health->state(), TunnelHealth::State::serverUnreachable, 2000);
    }

    // A recheck whose check a stop drops answers false instead of waiting forever.
    void recheckEndsWhenStopped()
    {
        inbound.setConnectivityAnswer(answer(204, true));
        health->watch();
        auto pending = health->recheck();
        QTimer::singleShot(50ms, health.get(), &TunnelHealth::stop);
        QVERIFY(!await(std::move(pending)));
        QVERIFY(!await(health->recheck())); // not watching
        QTest::qWait(500); // past the dropped check's deadline: it ends before the check goes
    }
};

QTEST_GUILESS_MAIN(TestTunnelHealth)
#include "tst_TunnelHealth.moc"
