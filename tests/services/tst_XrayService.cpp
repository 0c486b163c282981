/*
 * Drives XrayService through whole sessions: connecting, carrying a request, refusing a second
 * connect, failing in several ways, losing its core and cleaning up after a crashed run. A request
 * goes from fetchThroughTunnel() to the client core's HTTP inbound, on to the server core and from
 * there to TargetServer. The tests share the server core, the proxy settings and the core record
 * file, so they run one after another and each has to leave the proxy off and the client's ports
 * free. init() brings the server core back whenever an earlier test has stopped it.
 */
#include <csignal>

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include "platform/ProcessCommandRunner.h"
#include "platform/linux/LinuxCoreProcess.h"
#include "platform/linux/LinuxProxyService.h"
#include "services/XrayService.h"
#include "support/Await.h"
#include "utils/JsonFields.h"
#include "utils/TcpProbe.h"

using namespace std::chrono_literals;

namespace {
// The one account the server core accepts; link() and the links written out in the tests carry it
// too.
const QString userId = QStringLiteral("d3b5c2a4-1f5e-4c8b-9a7d-0e6f5a4b3c21");

// Listening without naming a port makes the system pick an unused one. The listener closes on
// return, which leaves the port for the server core to bind.
quint16 freePort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    return server.serverPort();
}

bool portOpen(quint16 port)
{
    return await(TcpProbe::canConnect(QStringLiteral("127.0.0.1"), port, 500ms));
}

// A web server that answers every request with "tunnelled".
class TargetServer : public QTcpServer
{
public:
    TargetServer()
    {
        listen(QHostAddress::Any);
        connect(this, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal can stand for several waiting sockets, so the queue is
            // drained.
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    if (!socket->readAll().contains("\r\n\r\n"))
                        return;
                    // Content-Length counts the 9 bytes of "tunnelled". The disconnect that
                    // follows closes the socket only after the pending bytes are written.
                    socket->write("HTTP/1.1 200 OK\r\nContent-Length: 9\r\nConnection: close\r\n\r\ntunnelled");
                    socket->disconnectFromHost();
                });
            }
        });
    }
};
} // namespace

// The supervisor with a real core (v2ray speaks the same configuration) against a second
// core acting as the VLESS server, all on loopback inside the test's own network
// namespace. The desktop proxy is GNOME's, kept in a keyfile.
class TestXrayService : public QObject
{
    Q_OBJECT

    QTemporaryDir work;
    ProcessCommandRunner runner;
    std::unique_ptr<LinuxProxyService> proxy;
    LinuxCoreProcess control;
    TargetServer target;
    QProcess serverCore;
    // Changes with every start of the server core, so a link is built by link() when it is needed
    // and not kept from one test to the next.
    quint16 serverPort = 0;

    XrayService::Options options() const
    {
        XrayService::Options o;
        o.coreRecordPath = work.filePath("record/xray_core.json");
        return o;
    }

    QString link() const
    {
        // arg() fills the lowest-numbered marker first: %1 with the id, then %2 with the port. The
        // escapes %9F, %87 and %20 also look like markers (9, 87 and 20) and survive only because
        // no third arg() follows. Decoded, the fragment is a flag emoji, a space and "Test".
        return QStringLiteral("vless://%1@127.0.0.1:%2?security=none&type=tcp#%F0%9F%87%A9%F0%9F%87%AA%20Test")
            .arg(userId)
            .arg(serverPort);
    }

    QString proxyMode() const
    {
        ProcessCommandRunner r;
        // gsettings prints strings in single quotes, so callers compare with 'manual' and 'none',
        // quotes included.
        return await(r.run("gsettings", {"get", "org.gnome.system.proxy", "mode"})).standardOutput.trimmed();
    }

    // GET through the client's HTTP inbound; the target is named so that the core routes
    // it into the tunnel rather than direct.
    std::pair<int, QByteArray> fetchThroughTunnel()
    {
        QNetworkAccessManager manager;
        manager.setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), 10809));
        QNetworkRequest request(QUrl(QStringLiteral("http://localhost:%1/").arg(target.serverPort())));
        // Shorter than the wait below, so a stalled request ends with an error while the spy is
        // still waiting.
        request.setTransferTimeout(5000);
        QNetworkReply *reply = manager.get(request);
        QSignalSpy finished(reply, &QNetworkReply::finished);
        finished.wait(10000);
        // The status is 0 when no response arrived, and the body stays empty on any error, so
        // callers need no separate error flag.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray body = reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
        reply->deleteLater();
        return {status, body};
    }

    void startServerCore()
    {
        serverPort = freePort();
        // The tunnel test later reads the access log as proof of the route. The freedom outbound
        // connects straight to whatever target the client asked for.
        Json config = {
            {"log", {{"loglevel", "warning"}, {"access", work.filePath("access.log").toStdString()}}},
            {"inbounds", Json::array({{{"listen", "127.0.0.1"}, {"port", serverPort}, {"protocol", "vless"},
                                       {"settings", {{"clients", Json::array({{{"id", userId.toStdString()}}})},
                                                     {"decryption", "none"}}},
                                       {"streamSettings", {{"network", "tcp"}, {"security", "none"}}}}})},
            {"outbounds", Json::array({{{"protocol", "freedom"}}})},
        };
        QFile file(work.filePath("server.json"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(JsonFields::toIndentedText(config));
        // Closed before the core starts, so that it reads the whole text and not just what QFile
        // has flushed so far.
        file.close();
        serverCore.start("v2ray", {"-c", file.fileName()});
        QVERIFY(serverCore.waitForStarted());
        // waitForStarted() only tells that the process runs. The port opens later, and a client
        // that connected before then would fail.
        QTRY_VERIFY_WITH_TIMEOUT(portOpen(serverPort), 5000);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(work.isValid());
        // Set before any child process starts, since children inherit the environment: gsettings
        // then keeps its values in a keyfile under this directory instead of the user's own
        // settings.
        qputenv("XDG_CONFIG_HOME", work.filePath("config").toUtf8());
        qputenv("GSETTINGS_BACKEND", "keyfile");
        qputenv("LOCALAPPDATA", work.path().toUtf8());
        // Where the executable search looks first: ./assets/xray/xray.
        QVERIFY(QDir(work.path()).mkpath("assets/xray"));
        QVERIFY(QFile::link("/usr/bin/v2ray", work.filePath("assets/xray/xray")));
        QVERIFY(QDir::setCurrent(work.path()));
        proxy = std::make_unique<LinuxProxyService>(runner, QStringLiteral("GNOME"), QStringLiteral("gsettings"), QString());
        QVERIFY(target.isListening());
    }

    void init()
    {
        // Runs before each test. The tunnel test stops the server core on purpose, and this starts
        // it again, on a newly picked port.
        if (serverCore.state() == QProcess::NotRunning)
            startServerCore();
    }

    void cleanupTestCase()
    {
        serverCore.terminate();
        serverCore.waitForFinished();
    }

    void connectsAndCarriesTrafficThroughTheTunnel()
    {
        XrayService xray(*proxy, control, options());
        // Attached before connect() so that both changes, to connecting and to connected, are
        // counted.
        QSignalSpy statusChanges(&xray, &XrayService::statusChanged);
        QVERIFY(await(xray.connect(ServerModel::fromVlessLink(link()), {}, "1.1.1.1", "vpn_only")));
        QCOMPARE(xray.status(), VpnStatus::connected);
        QVERIFY2(!xray.lastError(), qPrintable(xray.lastError().value_or(QString())));
        QCOMPARE(xray.currentServer()->region(), "Test");
        QVERIFY(xray.connectionDuration().has_value());
        QCOMPARE(statusChanges.count(), 2);
        QCOMPARE(proxyMode(), "'manual'");
        // Kept while connected, because the removal of its directory is checked after the
        // disconnect.
        const QString configPath = xray.configPath().value();
        QVERIFY(QFileInfo(configPath).dir().dirName().startsWith("xray_"));
        QVERIFY(CoreRecord(options().coreRecordPath).read().has_value());

        const auto [status, body] = fetchThroughTunnel();
        QCOMPARE(status, 200);
        QCOMPARE(body, QByteArray("tunnelled"));
        QFile accessLog(work.filePath("access.log"));
        QVERIFY(accessLog.open(QIODevice::ReadOnly));
        // The server core's own log shows that the request passed through it; the right body alone
        // could also come from a direct connection.
        QVERIFY(accessLog.readAll().contains(QStringLiteral("accepted tcp:localhost:%1").arg(target.serverPort()).toUtf8()));

        // Without the server core the tunnel carries nothing.
        serverCore.terminate();
        QVERIFY(serverCore.waitForFinished());
        QVERIFY(fetchThroughTunnel().second.isEmpty());

        QVERIFY(await(xray.disconnect()));
        QCOMPARE(xray.status(), VpnStatus::disconnected);
        QVERIFY(!xray.currentServer() && !xray.connectionDuration());
        QVERIFY(!portOpen(XrayService::socksPort));
        QVERIFY(!QFileInfo::exists(QFileInfo(configPath).path()));
        QVERIFY(!CoreRecord(options().coreRecordPath).read());
        QCOMPARE(proxyMode(), "'none'");
        QVERIFY(await(xray.disconnect())); // already disconnected
    }

    void secondConnectIsRefused()
    {
        XrayService xray(*proxy, control, options());
        const ServerModel first = ServerModel::fromVlessLink(link());
        const ServerModel other = ServerModel::fromVlessLink("vless://" + userId + "@127.0.0.1:1?security=none#Other");
        // The task runs at once up to its first suspension, so the status is already connecting
        // when the second call comes in. It is awaited only after that call was refused.
        auto connecting = xray.connect(first, {}, "1.1.1.1", "vpn_only");
        QCOMPARE(xray.status(), VpnStatus::connecting);
        QVERIFY(!await(xray.connect(other, {}, "1.1.1.1", "vpn_only")));
        QVERIFY(await(std::move(connecting)));
        QVERIFY(!await(xray.connect(other, {}, "1.1.1.1", "vpn_only")));
        QCOMPARE(xray.currentServer()->region(), "Test");
        QVERIFY(await(xray.disconnect()));
    }

    void coreFailureEndsTheWaitWithItsOwnLine()
    {
        XrayService::Options slow = options();
        slow.pollCount = 1000; // only the core's exit can end this wait in reasonable time
        XrayService xray(*proxy, control, slow);
        // The server core plays no part in this attempt: the client core rejects the xhttp
        // transport, and its own message has to end up in lastError().
        const ServerModel xhttp = ServerModel::fromVlessLink("vless://" + userId + "@127.0.0.1:1?security=none&type=xhttp#X");
        QVERIFY(!await(xray.connect(xhttp, {}, "1.1.1.1", "vpn_only")));
        QCOMPARE(xray.status(), VpnStatus::error);
        const QString error = xray.lastError().value();
        QVERIFY2(error.startsWith("Connection failed: Exception: ") && error.contains("failed"), qPrintable(error));
        QVERIFY(error.contains("xhttp"));
        QVERIFY(!xray.configPath());
        QCOMPARE(proxyMode(), "'none'");
        // From error a new attempt proceeds.
        QVERIFY(await(xray.connect(ServerModel::fromVlessLink(link()), {}, "1.1.1.1", "vpn_only")));
        QVERIFY(await(xray.disconnect()));
    }

    void foreignListenerIsLeftAlone()
    {
        QTcpServer foreign;
        // The test process itself holds the SOCKS port, so connect() has to give up rather than
        // take the port from its owner.
        QVERIFY(foreign.listen(QHostAddress::LocalHost, XrayService::socksPort));
        XrayService xray(*proxy, control, options());
        QVERIFY(!await(xray.connect(ServerModel::fromVlessLink(link()), {}, "1.1.1.1", "vpn_only")));
        QCOMPARE(xray.lastError(), "Connection failed: Exception: Failed to free port 10808. Please restart the application.");
        QVERIFY(foreign.isListening());
        QVERIFY(portOpen(XrayService::socksPort));
    }

    void missingCoreIsReported()
    {
        XrayService::Options nowhere = options();
        // Replaces the normal search, which would find the link made in initTestCase(). The
        // message expected below names assets/xray/xray although another path was tried.
        nowhere.executableCandidates = {work.filePath("missing/xray")};
        XrayService xray(*proxy, control, nowhere);
        QVERIFY(!await(xray.connect(ServerModel::fromVlessLink(link()), {}, "1.1.1.1", "vpn_only")));
        QCOMPARE(xray.lastError(),
                 "Connection failed: Exception: xray не найден. Убедитесь что файл находится в assets/xray/xray");
    }

    void coreThatDiesSwitchesTheProxyOffAndReportsIt()
    {
        XrayService xray(*proxy, control, options());
        QVERIFY(await(xray.connect(ServerModel::fromVlessLink(link()), {}, "1.1.1.1", "vpn_only")));
        const QString configPath = xray.configPath().value();
        // Attached only now, so the first change it sees is the one caused by the kill.
        QSignalSpy statusChanges(&xray, &XrayService::statusChanged);
        ::kill(pid_t(CoreRecord(options().coreRecordPath).read()->pid), SIGKILL);
        QVERIFY(statusChanges.wait(5000));
        QCOMPARE(xray.status(), VpnStatus::error);
        QCOMPARE(xray.lastError(), "Xray process terminated unexpectedly");
        QCOMPARE(proxyMode(), "'none'");
        QVERIFY(!QFileInfo::exists(QFileInfo(configPath).path()));
        QVERIFY(await(xray.disconnect()));
        QCOMPARE(xray.status(), VpnStatus::disconnected);
    }

    void startupKillsOnlyOurOrphanedCore()
    {
        // An earlier run crashed: its core still runs, its proxy is still on.
        QProcess orphan;
        orphan.start(work.filePath("assets/xray/xray"), {"-c", work.filePath("server.json")});
        QVERIFY(orphan.waitForStarted());
        QProcess stranger; // another program's core
        // Prints its version and exits by itself, so the NormalExit checked below shows that the
        // cleanup did not kill it.
        stranger.start("v2ray", {"-version"});
        QVERIFY(stranger.waitForStarted());
        QProcess deadClient;
        deadClient.start("true");
        QVERIFY(deadClient.waitForFinished());
        // The record holds the orphan's process id and the real program path: the orphan was
        // started through the symlink, but what runs is /usr/bin/v2ray.
        CoreRecord(options().coreRecordPath).write({orphan.processId(), "/usr/bin/v2ray", deadClient.processId()});
        QVERIFY(await(proxy->enableHttpAndSocksProxy()));

        XrayService xray(*proxy, control, options());
        await(xray.cleanupOrphanedCore());
        QTRY_COMPARE_WITH_TIMEOUT(orphan.state(), QProcess::NotRunning, 5000);
        // QProcess reports death by a signal as CrashExit, which tells a kill from the core
        // exiting by itself.
        QCOMPARE(orphan.exitStatus(), QProcess::CrashExit);
        QCOMPARE(proxyMode(), "'none'");
        QVERIFY(!CoreRecord(options().coreRecordPath).read());
        QTRY_COMPARE_WITH_TIMEOUT(stranger.state(), QProcess::NotRunning, 5000);
        QCOMPARE(stranger.exitStatus(), QProcess::NormalExit);

        // Someone else's proxy stays as it is.
        QVERIFY(await(proxy->enableHttpAndSocksProxy()));
        // With a different SOCKS port the settings are no longer the ones this client wrote, so
        // the cleanup has to leave them on.
        await(runner.run("gsettings", {"set", "org.gnome.system.proxy.socks", "port", "1080"}));
        await(xray.cleanupOrphanedCore());
        QCOMPARE(proxyMode(), "'manual'");
        // No session is open that would do this on disconnect, so the test itself turns off what
        // it turned on.
        QVERIFY(await(proxy->disableProxy()));
    }
};

// Supplies main() with a QCoreApplication: an event loop for the sockets and processes, with no
// display needed.
QTEST_GUILESS_MAIN(TestXrayService)
#include "tst_XrayService.moc"
