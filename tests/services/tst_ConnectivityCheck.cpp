/*
 * Probes an address directly or through the tunnel's port and checks the verdict, the failure text
 * and the time taken. One fake service is shared by all tests: initTestCase() starts it and
 * records its port, and each test scripts its answer before probing. That answer stays in force
 * until it is replaced, so a test that makes the service silent has to set a normal answer again.
 */
#include <QTest>

#include "fake_service/FakeVexloraService.h"
#include "services/ConnectivityCheck.h"
#include "support/Await.h"
#include "support/FreePort.h"

using namespace std::chrono_literals;

class TestConnectivityCheck : public QObject
{
    Q_OBJECT

    FakeVexloraService service;
    // Stays 0 until initTestCase() has run; check() puts it into the address it builds.
    quint16 port = 0;

    // The 400 ms deadline is what the "0.4 с" in the expected failure text comes from. The tunnel
    // port matters only for probes on the tunnel route.
    ConnectivityCheck check(quint16 tunnelPort) const
    {
        return ConnectivityCheck({QUrl(QStringLiteral("http://127.0.0.1:%1/generate_204").arg(port)), 400ms, tunnelPort});
    }

private slots:
    // listen() gives 0 on failure. A failure here makes Qt Test skip the remaining tests.
    void initTestCase() { QVERIFY((port = service.listen()) != 0); }

    // The fake service also takes the tunnel's place: an HTTP proxy receives the same
    // request in absolute form.
    void answers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<bool>("throughTunnel");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("failure");
        QTest::newRow("204 direct") << 204 << false << false << true << QString();
        QTest::newRow("204 through the tunnel") << 204 << false << true << true << QString();
        QTest::newRow("a redirect is an answer") << 302 << false << false << true << QString();
        QTest::newRow("200 through the tunnel") << 200 << false << true << true << QString();
        // The same 503 is worded by route: a direct probe names the HTTP status, while through the
        // tunnel 502 and 503 mean that the server did not answer. A 404 through the tunnel keeps
        // its number.
        QTest::newRow("server error") << 503 << false << false << false << "ответ HTTP 503";
        QTest::newRow("client error through the tunnel") << 404 << false << true << false << "ответ HTTP 404";
        // The core's own answer when its server did not: no jargon.
        QTest::newRow("gateway error through the tunnel") << 503 << false << true << false << "сервер не ответил";
        QTest::newRow("bad gateway through the tunnel") << 502 << false << true << false << "сервер не ответил";
        // The 204 is never sent because the service stays silent; the probe ends at its deadline.
        QTest::newRow("no answer") << 204 << true << false << false << "нет ответа за 0.4 с";
    }
    void answers()
    {
        QFETCH(int, status);
        QFETCH(bool, silent);
        QFETCH(bool, throughTunnel);
        QFETCH(bool, ok);
        QFETCH(QString, failure);
        service.setConnectivityAnswer({status, QByteArray(), "text/plain", 0ms, silent});
        ConnectivityCheck probe = check(port);
        const ConnectivityCheck::Result result =
            await(probe.probe(throughTunnel ? ConnectivityCheck::Route::tunnel : ConnectivityCheck::Route::direct));
        QCOMPARE(result.ok, ok);
        QCOMPARE(result.failure, failure);
        QVERIFY(result.milliseconds >= 0 && result.milliseconds < 5000);
    }

    // Nothing listening: the tunnel's inbound, or the address itself.
    void refusedConnectionsFail()
    {
        service.setConnectivityAnswer({204, QByteArray(), "text/plain", 0ms, false});
        // One check probes both routes. The tunnel fails on the dead port while the direct probe
        // succeeds, so the direct route does not depend on the tunnel.
        ConnectivityCheck noTunnel = check(unusedLocalPort());
        const ConnectivityCheck::Result tunnel = await(noTunnel.probe(ConnectivityCheck::Route::tunnel));
        QVERIFY(!tunnel.ok);
        QVERIFY(!tunnel.failure.isEmpty());
        QVERIFY(await(noTunnel.probe(ConnectivityCheck::Route::direct)).ok);

        // The reverse case: the tunnel port is alive and the address is dead. A direct probe must
        // fail and not go through the tunnel instead.
        ConnectivityCheck nowhere({QUrl(QStringLiteral("http://127.0.0.1:%1/generate_204").arg(unusedLocalPort())), 400ms, port});
        QVERIFY(!await(nowhere.probe(ConnectivityCheck::Route::direct)).ok);
    }

    // A request in flight when the tunnel's port changes finishes (on the old port), and
    // the next goes to the new one; one in flight when the check goes ends for its waiter
    // instead of leaving it suspended for good.
    void requestsInFlightEnd()
    {
        FakeVexloraService other;
        const quint16 otherPort = other.listen();
        QVERIFY(otherPort != 0);
        // The answer takes 200 ms and the port changes after about 50 ms, so the first request is
        // still open. Its 204 can only come from the old port, as the new one answers 503.
        service.setConnectivityAnswer({204, QByteArray(), "text/plain", 200ms, false});
        other.setConnectivityAnswer({503, QByteArray(), "text/plain", 0ms, false});
        ConnectivityCheck probe({QUrl(QStringLiteral("http://127.0.0.1:%1/generate_204").arg(port)), 3s, port});
        auto inFlight = probe.probe(ConnectivityCheck::Route::tunnel);
        QTest::qWait(50);
        probe.setTunnelPort(otherPort);
        const ConnectivityCheck::Result first = await(std::move(inFlight));
        QVERIFY2(first.ok, qPrintable(first.failure));
        QVERIFY(!await(probe.probe(ConnectivityCheck::Route::tunnel)).ok); // the other's answer

        // Silence together with a 10 s deadline leaves the destruction of the check as the only
        // thing that can end the probe within the 2 s allowed below.
        service.setConnectivityAnswer({204, QByteArray(), "text/plain", 0ms, true});
        auto goneCheck = std::make_unique<ConnectivityCheck>(
            ConnectivityCheck::Options{QUrl(QStringLiteral("http://127.0.0.1:%1/generate_204").arg(port)), 10s, port});
        bool ended = false;
        // The pointers are parameters, which are kept in the coroutine's own frame. After the
        // check is destroyed the coroutine resumes and touches only the flag, not the check.
        auto waiter = [](ConnectivityCheck *check, bool *done) -> QCoro::Task<> {
            co_await check->probe(ConnectivityCheck::Route::direct);
            *done = true;
        }(goneCheck.get(), &ended);
        QTest::qWait(50);
        goneCheck.reset();
        QTRY_VERIFY_WITH_TIMEOUT(ended, 2000); // long before the 10 s deadline
        service.setConnectivityAnswer({204, QByteArray(), "text/plain", 0ms, false});
    }
};

QTEST_GUILESS_MAIN(TestConnectivityCheck)
#include "tst_ConnectivityCheck.moc"
