/*
 * Checks the traffic statistics client in two ways: the GrpcStats encoding against bytes written
 * out by hand, and TrafficStatsService against a running core. initTestCase() prepares the
 * environment and starts one server core, which the tunnel tests share. Those tests connect a
 * ProxiedCore to it, then either download a payload of known size through the local HTTP proxy or
 * query again and again across a reconnect. Both disconnect at the end, so that the next test can
 * bring up a client core of its own.
 */
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include "platform/ProcessCommandRunner.h"
#include "platform/linux/LinuxCoreProcess.h"
#include "platform/linux/LinuxProxyService.h"
#include "services/TrafficStatsService.h"
#include "support/ProxiedCore.h"
#include "support/HttpTarget.h"
#include "support/ServerCore.h"
#include "utils/GrpcStats.h"

using namespace std::chrono_literals;

namespace {
constexpr qint64 payloadSize = 3 * 1024 * 1024;

} // namespace

// The statistics client against the real core's StatsService (v2ray answers under its
// own service name, so the Xray name is tried and refused first), in the test's own
// network namespace.
class TestTrafficStats : public QObject
{
    Q_OBJECT

    QTemporaryDir work;
    std::unique_ptr<ServerCore> server;
    ProcessCommandRunner runner;
    std::unique_ptr<LinuxProxyService> proxy;
    LinuxCoreProcess control;
    HttpTarget target{QByteArray(payloadSize, 'x')};

private slots:
    void initTestCase()
    {
        QVERIFY(prepareCoreEnvironment(work.path()));
        proxy = std::make_unique<LinuxProxyService>(runner, QStringLiteral("GNOME"), true, QString());
        server = std::make_unique<ServerCore>(work.path(), QStringList{"d3b5c2a4-1f5e-4c8b-9a7d-0e6f5a4b3c21"});
        QVERIFY(server->start());
    }

    void messagesRoundTrip()
    {
        const QByteArray request = GrpcStats::queryRequest("outbound>>>", true);
        // A one-byte flag and a four-byte big-endian length come before the message. The length
        // here is 0x0f: 0a 0b and 11 bytes of text make 13, and 10 01 for the true argument makes
        // 15.
        QCOMPARE(request.toHex(), QByteArray("00000000") + "0f" + QByteArray("0a0b6f7574626f756e643e3e3e").append("1001"));
        // Stat{name: "a", value: 300}, Stat{name: "b"} (value 0 left out)
        const QByteArray message = QByteArray::fromHex("0a060a016110ac020a030a0162");
        // The message is 13 bytes long, so the three high length bytes are zero and the last one
        // holds the size. In it 300 travels as the varint ac 02: 0x2c + 2 * 128.
        QByteArray frame = QByteArray::fromHex("00") + QByteArray(1, 0) + QByteArray(1, 0) + QByteArray(1, 0)
            + QByteArray(1, char(message.size())) + message;
        const auto counters = GrpcStats::parseResponse(frame);
        QVERIFY(counters);
        QCOMPARE(counters->value("a"), 300);
        // The default of -1 tells a counter that is present with value 0 from one that is missing.
        QCOMPARE(counters->value("b", -1), 0);
        // The header still announces 13 bytes but only 12 follow, so the frame is incomplete.
        QVERIFY(!GrpcStats::parseResponse(frame.left(frame.size() - 1)));
        // Here the length is right, but ff ff is a varint that never ends, so the body cannot be
        // decoded.
        QVERIFY(!GrpcStats::parseResponse(QByteArray::fromHex("0000000002ffff")));
    }

    void withoutACoreThereAreNoFigures()
    {
        TrafficStatsService stats;
        QVERIFY(!await(stats.query()));
    }

    void totalsFollowTheTrafficThroughTheTunnel()
    {
        ProxiedCore::Options options;
        options.coreRecordPath = work.filePath("record/core.json");
        options.proxyBackupPath = work.filePath("record/proxy.json");
        ProxiedCore xray(*proxy, control, options);
        QVERIFY(await(xray.connect(ServerModel::fromVlessLink(server->link(0, "A")), {}, "1.1.1.1", SplitMode::vpnOnly)));
        TrafficStatsService stats(TrafficStatsService::Options{QStringLiteral("127.0.0.1"), 10085, 200ms, 900ms});
        const auto before = await(stats.query());
        QVERIFY(before); // no traffic yet: the counters read 0
        QCOMPARE(before->downlink, 0);
        stats.start();

        QNetworkAccessManager manager;
        manager.setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), 10809));
        QNetworkRequest request(QUrl(QStringLiteral("http://localhost:%1/").arg(target.serverPort())));
        request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
        QNetworkReply *reply = manager.get(request);
        QSignalSpy finished(reply, &QNetworkReply::finished);
        QVERIFY(finished.wait(20000));
        const qint64 received = reply->readAll().size();
        QCOMPARE(received, payloadSize);
        reply->deleteLater();

        // The session total may trail the finished reply, so the lower bound is polled for. The
        // upper bound below is 3145728 * 103 / 100 = 3240099 in integer arithmetic.
        QTRY_VERIFY_WITH_TIMEOUT(stats.sessionDownloaded() >= payloadSize, 5000);
        // Within a few percent of what travelled (headers and the request on top).
        QVERIFY2(stats.sessionDownloaded() < payloadSize * 103 / 100, qPrintable(QString::number(stats.sessionDownloaded())));
        // Only the small request goes up; a total near the payload size would mean that the two
        // directions were mixed up.
        QVERIFY(stats.sessionUploaded() > 0 && stats.sessionUploaded() < 4096);
        stats.stop();
        QCOMPARE(stats.downloadSpeed(), 0);
        QVERIFY(await(xray.disconnect()));
    }

    // One connection serves call after call; when the core is replaced (a reconnect), the
    // next query finds the new one over a new connection.
    void aNewCoreIsReachedOverANewConnection()
    {
        ProxiedCore::Options options;
        options.coreRecordPath = work.filePath("record/core.json");
        options.proxyBackupPath = work.filePath("record/proxy.json");
        ProxiedCore xray(*proxy, control, options);
        const ServerModel a = ServerModel::fromVlessLink(server->link(0, "A"));
        // One client object spans both cores, so the last query shows that it recovers without
        // being rebuilt.
        TrafficStatsService stats;
        QVERIFY(await(xray.connect(a, {}, "1.1.1.1", SplitMode::vpnOnly)));
        for (int i = 0; i < 20; ++i)
            QVERIFY(await(stats.query()));
        QVERIFY(await(xray.disconnect()));
        QVERIFY(!await(stats.query()));
        QVERIFY(await(xray.connect(a, {}, "1.1.1.1", SplitMode::vpnOnly)));
        QVERIFY(await(stats.query()));
        QVERIFY(await(xray.disconnect()));
    }
};

QTEST_GUILESS_MAIN(TestTrafficStats)
#include "tst_TrafficStats.moc"
