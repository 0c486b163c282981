/*
 * Measures TCP connection times to loopback ports that accept, refuse or stay silent, and checks
 * the figure, the log line and how long each probe took. initTestCase opens the listening port
 * before the data rows read it. A second test pings a mixed list with limited concurrency, then
 * picks the fastest server from pings set by hand.
 */
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include "services/PingService.h"
#include "support/AppLog.h"
#include "support/Await.h"
#include "support/FreePort.h"
#ifndef Q_OS_WIN
#include "support/RawListener.h"
#endif

using namespace std::chrono_literals;

namespace {
// The name goes into the user part as well, so servers sharing a host and port still have
// different links: S1 and S3 become user-S1 and user-S3.
ServerModel server(const QString &host, quint16 port, const QString &name)
{
    return ServerModel::fromVlessLink(
        QStringLiteral("vless://user-%3@%1:%2?security=none#%3").arg(host).arg(port).arg(name));
}

#ifndef Q_OS_WIN
// A port whose accept queue is full: the kernel drops further connection attempts
// silently, as a blackholed address would.
class SilentPort
{
public:
    SilentPort()
    {
        const sockaddr_in address = RawListener::loopback(_listener.port);
        for (int &client : _fillers) {
            // Non-blocking, so a connection attempt the kernel leaves unanswered cannot hang the
            // constructor.
            client = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(client, reinterpret_cast<const sockaddr *>(&address), sizeof address);
        }
        // Gives the handshakes time to fill the queue before a probe uses the port.
        QTest::qWait(50);
    }
    ~SilentPort()
    {
        for (const int client : _fillers)
            ::close(client);
    }

    quint16 port() const { return _listener.port; }

private:
    // Destroyed after the destructor body has closed the fillers, so the listener outlives its
    // clients.
    RawListener _listener{0};
    int _fillers[3] = {-1, -1, -1};
};
#endif
} // namespace

// Latency probes on loopback, inside the test's own network namespace (so that a name
// lookup fails at once and nothing leaves the machine).
class TestPingService : public QObject
{
    Q_OBJECT

    QTemporaryDir logFolder;
    QTcpServer open;

private slots:
    void initTestCase()
    {
        qputenv("LOCALAPPDATA", logFolder.path().toUtf8());
        QVERIFY(open.listen(QHostAddress::LocalHost));
    }

    void probes_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port"); // 0: the silent port
        QTest::addColumn<bool>("answers");
        QTest::addColumn<QString>("logLine");
        QTest::newRow("listening") << "127.0.0.1" << int(open.serverPort()) << true << "[INFO] Ping to Target: ";
        QTest::newRow("refused") << "127.0.0.1" << int(unusedLocalPort()) << false << "[ERROR] Failed to ping Target: ";
#ifndef Q_OS_WIN // (the Windows build runs outside a network namespace of its own)
        QTest::newRow("silent") << "127.0.0.1" << 0 << false << "[ERROR] Failed to ping Target: connection timed out";
        // The .invalid domain is reserved and never resolves, so the probe fails before the port
        // matters.
        QTest::newRow("name that does not resolve") << "no-such-host.invalid" << 443 << false
                                                    << "[ERROR] Failed to ping Target: ";
#endif
    }

    void probes()
    {
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(bool, answers);
        QFETCH(QString, logLine);
#ifdef Q_OS_WIN
        const quint16 silentPort = 0;
#else
        SilentPort silent;
        const quint16 silentPort = silent.port();
#endif
        const PingService ping(PingService::Options{300ms, 16});
        // Started after SilentPort has done its 50 ms wait, so that is not counted. The 250 ms
        // bound below lies under the 300 ms time-out, so a refused or unresolved probe that ran
        // into the time-out would be caught.
        QElapsedTimer timer;
        timer.start();
        const std::optional<int> result = await(ping.pingServer(server(host, quint16(port ? port : silentPort), "Target")));
        QCOMPARE(result.has_value(), answers);
        if (answers)
            QVERIFY(*result >= 0 && *result < 300);
        // Only the silent port costs the time-out.
        if (port != 0)
            QVERIFY2(timer.elapsed() < 250, qPrintable(QString::number(timer.elapsed())));
        QVERIFY2(appLog().contains(logLine), qPrintable(appLog().right(300)));
    }

    void allServersAtOnceAndTheFastest()
    {
        QList<ServerModel> servers;
        // Odd indexes get the open port and even ones a closed port, which makes 20 of the 40
        // reachable.
        for (int i = 0; i < 40; ++i)
            servers << server("127.0.0.1", i % 2 ? open.serverPort() : unusedLocalPort(), QStringLiteral("S%1").arg(i));
        const PingService ping(PingService::Options{2000ms, 8}); // fewer at once than servers
        const QHash<QString, int> results = await(ping.pingAllServers(servers));
        // Servers that fail are left out of the hash instead of getting a marker value.
        QCOMPARE(results.size(), 20);
        for (int i = 1; i < 40; i += 2)
            QVERIFY(results.contains(servers[i].id()));

        // The figures come back only in the hash; the list's servers have no ping yet, so there is
        // no fastest one.
        QVERIFY(!PingService::findFastestServer(servers));
        servers[3].setPing(40);
        servers[7].setPing(12);
        servers[9].setPing(90);
        // 12 is the lowest of 40, 12 and 90. The servers without a ping are skipped, not treated
        // as zero.
        QCOMPARE(PingService::findFastestServer(servers)->id(), servers[7].id());
    }
};

QTEST_GUILESS_MAIN(TestPingService)
#include "tst_PingService.moc"
