/*
 * Runs the supervisor with real processes: it connects, sends HTTP requests through a client core
 * and a server core, and then checks which processes, files and proxy settings remain after
 * disconnects, crashes and signals. initTestCase sets the environment, and init starts the server
 * core again when a test has stopped it. The supervisors share one record file, one copy of the
 * user's proxy and the fixed local ports, as runs of one installation do, so a test has to clear
 * its connection before the next begins. The crash and signal tests use a separate probe process,
 * because killing the client would otherwise kill the test.
 */
#include <csignal>

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <memory>
#include <tuple>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include "models/LocalPorts.h"
#include "platform/ProcessCommandRunner.h"
#include "platform/linux/LinuxCoreProcess.h"
#include "platform/linux/LinuxProxyService.h"
#include "services/ConnectivityCheck.h"
#include "support/ProxiedCore.h"
#include "models/VlessConfig.h"
#include "services/core/xray/XrayConfigGenerator.h"
#include "support/Await.h"
#include "support/FreePort.h"
#include "support/HttpTarget.h"
#include "utils/JsonFields.h"
#include "utils/TcpProbe.h"

using namespace std::chrono_literals;

namespace {
// Goes into the links and into the server configurations alike. The server accepts a client by
// this id, so the two must match.
const QString userId = QStringLiteral("d3b5c2a4-1f5e-4c8b-9a7d-0e6f5a4b3c21");

// True for any listener on the port, whoever owns it, so it shows that something answers but not
// that it is our core.
bool portOpen(quint16 port)
{
    return await(TcpProbe::canConnect(QStringLiteral("127.0.0.1"), port, 500ms));
}

} // namespace

// The supervisor with a real core (v2ray speaks the same configuration) against a second
// core acting as the VLESS server, all on loopback inside the test's own network
// namespace. The desktop proxy is GNOME's, kept in a keyfile.
class TestProxiedCore : public QObject
{
    Q_OBJECT

    QTemporaryDir work;
    // Declared before proxy, which is built on it, so it is destroyed after it.
    ProcessCommandRunner runner;
    std::unique_ptr<LinuxProxyService> proxy;
    LinuxCoreProcess control;
    HttpTarget target{"tunnelled"};
    QProcess serverCore;
    // Zero until startServerCore() runs, and new at every start of the server core. link() reads
    // it when called, so a link made before a restart names the old port.
    quint16 serverPort = 0;

    // Gives the same paths at every call. Supervisors built one after another, and the probe
    // process, therefore find each other's record and proxy copy.
    ProxiedCore::Options options() const
    {
        ProxiedCore::Options o;
        o.coreRecordPath = work.filePath("record/xray_core.json");
        o.proxyBackupPath = work.filePath("record/proxy_backup.json");
        return o;
    }

    // The part after # is a percent-encoded flag, a space and "Test". It also holds marks that
    // arg() could take for places, such as %9 and %20. Each arg() fills the lowest number left, so
    // two calls fill %1 and %2, and a third would damage the name.
    QString link() const
    {
        return QStringLiteral("vless://%1@127.0.0.1:%2?security=none&type=tcp#%F0%9F%87%A9%F0%9F%87%AA%20Test")
            .arg(userId)
            .arg(serverPort);
    }

    // Gives an empty text while the log does not exist yet, so callers can take its length or
    // search it without a special case.
    QString accessLogText() const
    {
        QFile file(work.filePath("access.log"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // Asks the gsettings command and not LinuxProxyService, so the checks don't rest on the class
    // that made the change. Strings come back in single quotes, numbers without.
    static QString gsettingsGet(const QString &schema, const QString &key)
    {
        ProcessCommandRunner r;
        return await(r.run("gsettings", {"get", schema, key})).standardOutput.trimmed();
    }

    QString proxyMode() const { return gsettingsGet("org.gnome.system.proxy", "mode"); }

    // The user's own manual proxy, set before the client touches anything.
    static const QStringList &userProxy()
    {
        // The order is http host and port, https host and port, socks host and port, then mode.
        // proxySettings() answers in the same order, so the lists compare as a whole, and
        // setUserProxy() and isOurs() rely on the positions. The inner quotes belong to the
        // values.
        static const QStringList values = {"'proxy.corp'", "3128", "'proxy.corp'", "3129", "'socks.corp'", "1080", "'manual'"};
        return values;
    }

    static QStringList proxySettings()
    {
        QStringList values;
        for (const char *schema : {"org.gnome.system.proxy.http", "org.gnome.system.proxy.https", "org.gnome.system.proxy.socks"})
            values << gsettingsGet(schema, "host") << gsettingsGet(schema, "port");
        return values << gsettingsGet("org.gnome.system.proxy", "mode");
    }

    void setUserProxy()
    {
        const QStringList schemas = {"org.gnome.system.proxy.http", "org.gnome.system.proxy.https", "org.gnome.system.proxy.socks"};
        // Host and port of schema i are at 2 * i and 2 * i + 1: for socks, i is 2, so they are
        // values 4 and 5, 'socks.corp' and 1080.
        for (int i = 0; i < 3; ++i) {
            await(runner.run("gsettings", {"set", schemas[i], "host", userProxy()[2 * i]}));
            await(runner.run("gsettings", {"set", schemas[i], "port", userProxy()[2 * i + 1]}));
        }
        // The mode comes last, so the proxy is switched on when its addresses are already in
        // place.
        await(runner.run("gsettings", {"set", "org.gnome.system.proxy", "mode", "'manual'"}));
        QCOMPARE(proxySettings(), userProxy());
    }

    // The mode alone would not do, since the user's own proxy is manual as well. Position 0 is the
    // HTTP host and position 5 the SOCKS port.
    static bool isOurs(const QStringList &settings)
    {
        return settings.last() == "'manual'" && settings.first() == "'127.0.0.1'" && settings[5] == "10808";
    }

    // The client process stand-in, connected; false when it could not connect.
    bool startProbe(QProcess &probe)
    {
        probe.setWorkingDirectory(work.path());
        // The probe wants exactly these three arguments and otherwise exits with code 2. The
        // record and backup paths are the test's own, so the test can read what the probe left.
        probe.start(VEXLORA_XRAY_PROBE, {link(), options().coreRecordPath, options().proxyBackupPath});
        if (!probe.waitForStarted())
            return false;
        // Its own answer comes after the application log's lines.
        QByteArray line;
        // Skips log lines until the probe gives its answer. The 10 s apply to each wait for
        // output, not to the whole loop, and the wait also fails when the probe ends, so a crash
        // does not hang the test.
        while (line != "connected" && !line.startsWith("failed")) {
            if (!probe.canReadLine() && !probe.waitForReadyRead(10000))
                break;
            line = probe.readLine().trimmed();
        }
        if (line != "connected")
            qWarning() << "probe:" << line << probe.readAllStandardError();
        return line == "connected";
    }

    // GET through the client's HTTP inbound; the target is named so that the core routes
    // it into the tunnel rather than direct.
    std::pair<int, QByteArray> fetchThroughTunnel()
    {
        QNetworkAccessManager manager;
        // Names the HTTP inbound directly, so the result does not depend on the desktop's proxy
        // settings.
        manager.setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), 10809));
        QNetworkRequest request(QUrl(QStringLiteral("http://localhost:%1/").arg(target.serverPort())));
        // Shorter than the 10 s wait below, so a dead tunnel ends in an error reply and not in a
        // wait that runs out.
        request.setTransferTimeout(5000);
        QNetworkReply *reply = manager.get(request);
        QSignalSpy finished(reply, &QNetworkReply::finished);
        finished.wait(10000);
        // A request that got no answer has no status attribute, and toInt() makes that 0.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // An error page produced by the client core also has a body. Dropping it on any error lets
        // callers read an empty body as "nothing came through".
        const QByteArray body = reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
        reply->deleteLater();
        return {status, body};
    }

    // A server core of v2ray on a free loopback port with these stream settings, started
    // and listening; stopped with the returned process.
    std::unique_ptr<QProcess> startServer(const Json &streamSettings, quint16 &port, const QString &name)
    {
        // Set before the core starts and handed back to the caller, whose link must name this
        // port.
        port = unusedLocalPort();
        // In these lists the JSON library takes a list of pairs that begin with a string for an
        // object. Where the core expects an array, even one with a single object, Json::array has
        // to say so.
        const Json config = {
            {"log", {{"loglevel", "warning"}}},
            {"inbounds", Json::array({{{"listen", "127.0.0.1"}, {"port", port}, {"protocol", "vless"},
                                       {"settings", {{"clients", Json::array({{{"id", userId.toStdString()}}})},
                                                     {"decryption", "none"}}},
                                       {"streamSettings", streamSettings}}})},
            {"outbounds", Json::array({{{"protocol", "freedom"}}})},
        };
        QFile file(work.filePath(name + ".json"));
        if (!file.open(QIODevice::WriteOnly))
            return nullptr;
        file.write(JsonFields::toIndentedText(config));
        // Closing writes out what is still buffered; the core opens the file as soon as it starts.
        file.close();
        auto server = std::make_unique<QProcess>();
        server->start("v2ray", {"-c", file.fileName()});
        // A started process is not yet a listening one, as the core reads its configuration first.
        // On failure the returned null also destroys the QProcess, which kills a core that did
        // start.
        if (!server->waitForStarted() || !QTest::qWaitFor([port] { return portOpen(port); }, 5000))
            return nullptr;
        return server;
    }

    // Connects to `link`, fetches through the tunnel and disconnects: whether it connected,
    // and what came back.
    std::tuple<bool, int, QByteArray> carry(const QString &link)
    {
        ProxiedCore xray(*proxy, control, options());
        const bool connected = await(xray.connect(ServerModel::fromVlessLink(link), {}, "1.1.1.1", SplitMode::vpnOnly));
        const auto [status, body] = connected ? fetchThroughTunnel() : std::pair<int, QByteArray>{0, {}};
        // Awaited also after a failed connect, so proxy, files and ports are settled before the
        // caller's checks can end the test.
        await(xray.disconnect());
        return {connected, status, body};
    }

    // Unlike startServer(), this core writes an access log, by which the tests prove that a
    // request passed through the server. Links must be made after this call, since it picks a new
    // port.
    void startServerCore()
    {
        serverPort = unusedLocalPort();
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
        file.close();
        serverCore.start("v2ray", {"-c", file.fileName()});
        QVERIFY(serverCore.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(portOpen(serverPort), 5000);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(work.isValid());
        // Set before any child process starts, because children inherit the environment at that
        // moment. gsettings, the proxy service's commands and the probe then share one keyfile
        // below the work folder, and the desktop settings of whoever runs the test stay untouched.
        qputenv("XDG_CONFIG_HOME", work.filePath("config").toUtf8());
        qputenv("GSETTINGS_BACKEND", "keyfile");
        qputenv("LOCALAPPDATA", work.path().toUtf8());
        // The core is found beside this program (assets/xray/xray, linked by the build).
        QVERIFY(QDir::setCurrent(work.path()));
        proxy = std::make_unique<LinuxProxyService>(runner, QStringLiteral("GNOME"), true, QString());
        QVERIFY(target.isListening());
    }

    // Qt Test calls this before every test function and every data row. The core is normally still
    // running; connectsAndCarriesTrafficThroughTheTunnel stops it on purpose, and the next test
    // gets a new one here.
    void init()
    {
        if (serverCore.state() == QProcess::NotRunning)
            startServerCore();
    }

    void cleanupTestCase()
    {
        // Ended and waited for, because destroying a QProcess that still runs would kill it.
        serverCore.terminate();
        serverCore.waitForFinished();
    }

    void connectsAndCarriesTrafficThroughTheTunnel()
    {
        setUserProxy();
        ProxiedCore xray(*proxy, control, options());
        // Created before the connect, so it sees both steps, to connecting and to connected. That
        // is the 2 expected below.
        QSignalSpy statusChanges(&xray, &ProxyCore::statusChanged);
        QVERIFY(await(xray.connect(ServerModel::fromVlessLink(link()), {}, "1.1.1.1", SplitMode::vpnOnly)));
        QCOMPARE(xray.status(), VpnStatus::connected);
        QVERIFY2(!xray.lastError(), qPrintable(xray.lastError().value_or(QString())));
        QCOMPARE(xray.currentServer()->region(), "Test");
        QVERIFY(xray.connectionDuration().has_value());
        QCOMPARE(statusChanges.count(), 2);
        QVERIFY(isOurs(proxySettings()));
        // The path is still reported after the file is gone; the test needs it to find the folder,
        // which stays until the disconnect.
        const QString configPath = xray.configPath().value();
        QVERIFY(QFileInfo(configPath).dir().dirName().startsWith("xray_"));
        // The core has read its configuration: the user id is no longer on disk.
        QVERIFY(!QFileInfo::exists(configPath));
        // The record keeps the folder's path so that a later start can remove the folder if this
        // client crashes.
        QCOMPARE(CoreRecord(options().coreRecordPath).read()->configFolder, QFileInfo(configPath).path());
        // Qt's permission flags have one hexadecimal digit for each class: 0x0070 for the group
        // and 0x0007 for others. The mask is therefore hexadecimal, unlike the octal 0077 of
        // chmod.
        QCOMPARE(QFileInfo(options().coreRecordPath).permissions() & 0x0077, 0);
        // Qt reports the rights of the file's owner and of the current user separately. Both sets
        // appear because the test owns the folder, which on disk is mode 0700.
        QCOMPARE(QFileInfo(QFileInfo(options().coreRecordPath).path()).permissions(),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadUser
                     | QFileDevice::WriteUser | QFileDevice::ExeUser);

        const auto [status, body] = fetchThroughTunnel();
        QCOMPARE(status, 200);
        QCOMPARE(body, QByteArray("tunnelled"));
        // The core writes its access log on its own time: waited for, not read at once.
        QTRY_VERIFY(accessLogText().contains(QStringLiteral("accepted tcp:localhost:%1").arg(target.serverPort())));

        // The health inbound's requests go through the server even to an address the
        // routing sends around the tunnel (127.0.0.1 here).
        QVERIFY(xray.healthPort() != 0);
        ConnectivityCheck::Options checkOptions;
        checkOptions.url = QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(target.serverPort()));
        checkOptions.timeout = 5000ms; // a busy machine
        // Both ask the same address. health is given the health inbound's port and around keeps
        // the default, so the way into the core is the one difference between them.
        ConnectivityCheck health(checkOptions), around(checkOptions);
        health.setTunnelPort(xray.healthPort());
        // Marks where new log lines begin, so that a request logged earlier cannot satisfy the
        // check.
        const qsizetype loggedBefore = accessLogText().size();
        QVERIFY(await(health.probe(ConnectivityCheck::Route::tunnel)).ok);
        QTRY_VERIFY(accessLogText().mid(loggedBefore).contains(QStringLiteral("accepted tcp:127.0.0.1:%1").arg(target.serverPort())));
        // The HTTP inbound's request to the same address goes around the server.
        const qsizetype loggedThen = accessLogText().size();
        // The outcome of this request doesn't matter; the server's log shows which way it went.
        await(around.probe(ConnectivityCheck::Route::tunnel));
        QTest::qWait(200); // a line it would write has had its time
        QVERIFY(!accessLogText().mid(loggedThen).contains(QStringLiteral("127.0.0.1:%1").arg(target.serverPort())));

        // Without the server core the tunnel carries nothing, and the health inbound says
        // so.
        serverCore.terminate();
        QVERIFY(serverCore.waitForFinished());
        // The client core still runs and accepts the request, but it has no server to pass it to,
        // so no body comes back.
        QVERIFY(fetchThroughTunnel().second.isEmpty());
        QVERIFY(!await(health.probe(ConnectivityCheck::Route::tunnel)).ok);

        // Must succeed with the server gone, because taking the connection down concerns this
        // machine alone.
        QVERIFY(await(xray.disconnect()));
        QCOMPARE(xray.status(), VpnStatus::disconnected);
        QVERIFY(!xray.currentServer() && !xray.connectionDuration());
        QVERIFY(!portOpen(LocalPorts::socks));
        QVERIFY(!QFileInfo::exists(QFileInfo(configPath).path()));
        QVERIFY(!CoreRecord(options().coreRecordPath).read());
        QCOMPARE(proxySettings(), userProxy());
        QVERIFY(!QFileInfo::exists(options().proxyBackupPath));
        // The copy of the user's proxy has been used and deleted by now. A second disconnect must
        // not try to put it back, and the settings stay as they are.
        QVERIFY(await(xray.disconnect())); // already disconnected
        QCOMPARE(proxySettings(), userProxy());
    }

    void withoutAProxyBeforeSwitchingOffLeavesItOff()
    {
        // Returns the whole proxy section to its defaults, in which the mode is 'none'.
        await(runner.run("gsettings", {"reset-recursively", "org.gnome.system.proxy"}));
        ProxiedCore xray(*proxy, control, options());
        QVERIFY(await(xray.connect(ServerModel::fromVlessLink(link()), {}, "1.1.1.1", SplitMode::vpnOnly)));
        QVERIFY(isOurs(proxySettings()));
        QVERIFY(await(xray.disconnect()));
        QCOMPARE(proxyMode(), "'none'");

        // A proxy already pointing at our ports (left by a run whose copy was lost) is not
        // the user's: switching back does not put it on again.
        QVERIFY(await(proxy->enableHttpAndSocksProxy()));
        QVERIFY(await(xray.connect(ServerModel::fromVlessLink(link()), {}, "1.1.1.1", SplitMode::vpnOnly)));
        QVERIFY(await(xray.disconnect()));
        QCOMPARE(proxyMode(), "'none'");
    }

    void secondConnectIsRefused()
    {
        ProxiedCore xray(*proxy, control, options());
        const ServerModel first = ServerModel::fromVlessLink(link());
        // Nothing is expected to listen on port 1, and it need not matter: the supervisor has to
        // refuse this link before it would use it.
        const ServerModel other = ServerModel::fromVlessLink("vless://" + userId + "@127.0.0.1:1?security=none#Other");
        auto connecting = xray.connect(first, {}, "1.1.1.1", SplitMode::vpnOnly);
        // The status changes inside the call, before any event is handled, so a second connect
        // made at once already finds it.
        QCOMPARE(xray.status(), VpnStatus::connecting);
        QVERIFY(!await(xray.connect(other, {}, "1.1.1.1", SplitMode::vpnOnly)));
        QVERIFY(await(std::move(connecting)));
        // The refusal above came while connecting, this one comes while connected. Neither may
        // replace the current server, which the next line checks.
        QVERIFY(!await(xray.connect(other, {}, "1.1.1.1", SplitMode::vpnOnly)));
        QCOMPARE(xray.currentServer()->region(), "Test");
        QVERIFY(await(xray.disconnect()));
    }

    // Started from a folder holding other files, the client runs only the core beside it.
    void aCoreInTheCurrentFolderIsNeverRun()
    {
        QTemporaryDir elsewhere;
        QVERIFY(QDir(elsewhere.path()).mkpath("assets/xray"));
        const QString marker = elsewhere.filePath("planted-core-ran");
        for (const QString &planted : {elsewhere.filePath("assets/xray/xray"), elsewhere.filePath("xray")}) {
            QFile script(planted);
            QVERIFY(script.open(QIODevice::WriteOnly));
            // The planted script leaves its marker and then runs a working core. A connect would
            // succeed either way, so the marker, not the connection, tells which file was run.
            script.write("#!/bin/sh\ntouch '" + marker.toUtf8() + "'\nexec /usr/bin/v2ray \"$@\"\n");
            script.close();
            QVERIFY(script.setPermissions(script.permissions() | QFileDevice::ExeOwner));
        }
        QVERIFY(QDir::setCurrent(elsewhere.path()));
        ProxiedCore xray(*proxy, control, options());
        const bool connected = await(xray.connect(ServerModel::fromVlessLink(link()), {}, "1.1.1.1", SplitMode::vpnOnly));
        QVERIFY(await(xray.disconnect()));
        // The old folder comes back before the result is judged, because a failing check returns
        // at once, and elsewhere is deleted when the function ends.
        QVERIFY(QDir::setCurrent(work.path()));
        QVERIFY(connected);
        QVERIFY(!QFile::exists(marker));
    }

    void coreFailureEndsTheWaitWithItsOwnLine()
    {
        ProxiedCore::Options slow = options();
        slow.startBudget = std::chrono::seconds(50); // only the core's exit can end this wait in reasonable time
        ProxiedCore xray(*proxy, control, slow);
        // The test core does not know the xhttp transport, so it rejects the configuration and
        // exits with a message that names it. The supervisor must pass that line on, hence the
        // search for "xhttp" below.
        const ServerModel xhttp = ServerModel::fromVlessLink("vless://" + userId + "@127.0.0.1:1?security=none&type=xhttp#X");
        QVERIFY(!await(xray.connect(xhttp, {}, "1.1.1.1", SplitMode::vpnOnly)));
        QCOMPARE(xray.status(), VpnStatus::error);
        const QString error = xray.lastError().value();
        QVERIFY2(error.startsWith("Connection failed: Exception: ") && error.contains("failed"), qPrintable(error));
        QVERIFY(error.contains("xhttp"));
        QVERIFY(!xray.configPath());
        // 'none' is also the state before the attempt: a core that did not become ready must not
        // switch the proxy on.
        QCOMPARE(proxyMode(), "'none'");
        // From error a new attempt proceeds.
        QVERIFY(await(xray.connect(ServerModel::fromVlessLink(link()), {}, "1.1.1.1", SplitMode::vpnOnly)));
        QVERIFY(await(xray.disconnect()));
    }

    void foreignListenerOnAnyPortFailsTheAttemptAndLeavesTheProxy_data()
    {
        QTest::addColumn<quint16>("port");
        // Rows follow LocalPorts::all, so a port added there is tested without a change here. The
        // row's name is the port number.
        for (const quint16 port : LocalPorts::all)
            QTest::newRow(qPrintable(QString::number(port))) << port;
    }

    void foreignListenerOnAnyPortFailsTheAttemptAndLeavesTheProxy()
    {
        QFETCH(quint16, port);
        setUserProxy();
        QTcpServer foreign;
        // The listener lives in this test's process and is not a core of ours. The supervisor has
        // to give up on the port and leave its owner running.
        QVERIFY(foreign.listen(QHostAddress::LocalHost, port));
        ProxiedCore xray(*proxy, control, options());
        QVERIFY(!await(xray.connect(ServerModel::fromVlessLink(link()), {}, "1.1.1.1", SplitMode::vpnOnly)));
        QCOMPARE(xray.lastError(),
                 QStringLiteral("Connection failed: Exception: Failed to free port %1. Please restart the application.").arg(port));
        // The text above is for the user; this value carries the kind and the port separately, so
        // code need not take the message apart.
        QVERIFY(xray.lastFailure() == (ConnectFailure{ConnectFailure::Kind::portBusy, QString::number(port)}));
        QVERIFY(foreign.isListening());
        QVERIFY(portOpen(port));
        // The exit path of a client that never switched the proxy on leaves it alone.
        QVERIFY(await(xray.disconnect()));
        QCOMPARE(proxySettings(), userProxy());
        QVERIFY(!CoreRecord(options().coreRecordPath).read());
    }

    void missingCoreIsReported()
    {
        ProxiedCore::Options nowhere = options();
        // Replaces the usual places to look, since the working core beside the program would be
        // found otherwise.
        nowhere.executableCandidates = {work.filePath("missing/xray")};
        ProxiedCore xray(*proxy, control, nowhere);
        QVERIFY(!await(xray.connect(ServerModel::fromVlessLink(link()), {}, "1.1.1.1", SplitMode::vpnOnly)));
        QCOMPARE(xray.lastError(),
                 "Connection failed: Exception: xray не найден. Убедитесь что файл находится в assets/xray/xray");
    }

    void coreThatDiesSwitchesTheProxyOffAndReportsIt()
    {
        setUserProxy();
        ProxiedCore xray(*proxy, control, options());
        QVERIFY(await(xray.connect(ServerModel::fromVlessLink(link()), {}, "1.1.1.1", SplitMode::vpnOnly)));
        const QString configPath = xray.configPath().value();
        // Created after the connect, so the change awaited below is the one caused by the core's
        // death.
        QSignalSpy statusChanges(&xray, &ProxyCore::statusChanged);
        ::kill(pid_t(CoreRecord(options().coreRecordPath).read()->pid), SIGKILL);
        QVERIFY(statusChanges.wait(5000));
        QCOMPARE(xray.status(), VpnStatus::error);
        QCOMPARE(xray.lastError(), "Xray process terminated unexpectedly");
        // The folder is already gone when the error is announced, while the proxy is put back
        // afterwards. This is why the proxy is not checked at this point.
        QVERIFY(!QFileInfo::exists(QFileInfo(configPath).path()));
        // A new connect right away, while the proxy is still being switched back, ends
        // connected with the proxy pointing at the new core.
        QVERIFY(await(xray.connect(ServerModel::fromVlessLink(link()), {}, "1.1.1.1", SplitMode::vpnOnly)));
        QCOMPARE(xray.status(), VpnStatus::connected);
        QVERIFY(isOurs(proxySettings()));
        QCOMPARE(fetchThroughTunnel().second, QByteArray("tunnelled"));

        ::kill(pid_t(CoreRecord(options().coreRecordPath).read()->pid), SIGKILL);
        // wait() needs a signal sent after it is called, so the changes from the reconnect above
        // don't satisfy it.
        QVERIFY(statusChanges.wait(5000));
        // Also proves that the quick reconnect kept the right copy: had it saved our own proxy as
        // the user's, 'proxy.corp' would not come back here.
        QTRY_COMPARE_WITH_TIMEOUT(proxySettings(), userProxy(), 5000);
        QVERIFY(await(xray.disconnect()));
        QCOMPARE(xray.status(), VpnStatus::disconnected);
        QCOMPARE(proxySettings(), userProxy());
    }

    void crashedRunIsCleanedUpAtStart()
    {
        setUserProxy();
        QProcess probe;
        QVERIFY(startProbe(probe));
        // Read before the kill and kept, because the recovery deletes the record and the checks
        // still need its pid, executable and folder.
        const CoreRecord::Entry core = CoreRecord(options().coreRecordPath).read().value();
        QVERIFY(isOurs(proxySettings()));
        QVERIFY(QFileInfo(core.configFolder).isDir());

        ::kill(pid_t(probe.processId()), SIGKILL);
        QVERIFY(probe.waitForFinished());
        // The core ends with its client.
        QTRY_VERIFY_WITH_TIMEOUT(!control.isRunningExecutable(core.pid, core.executable), 5000);
        // SIGKILL gives the probe no chance to clean up, so the proxy still points at a core that
        // is gone. The recovery has to start from this state.
        QVERIFY(isOurs(proxySettings()));

        ProxiedCore xray(*proxy, control, options());
        // Not awaited here, so that settle() is called while the recovery is still running.
        auto cleaning = xray.recoverAfterCrash();
        // The way out waits for a recovery under way: the user's settings come back whole.
        await(xray.settle());
        QCOMPARE(proxySettings(), userProxy());
        // After settle() only the proxy is checked. The folder, the record and the proxy's copy
        // are looked for once the recovery itself has ended.
        await(std::move(cleaning));
        QVERIFY(!QFileInfo::exists(core.configFolder));
        QVERIFY(!CoreRecord(options().coreRecordPath).read());
        QVERIFY(!QFileInfo::exists(options().proxyBackupPath));
    }

    void terminationSignalsTakeTheExitPath_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
        QTest::newRow("SIGHUP") << SIGHUP;
    }

    void terminationSignalsTakeTheExitPath()
    {
        QFETCH(int, signalNumber);
        setUserProxy();
        QProcess probe;
        QVERIFY(startProbe(probe));
        const CoreRecord::Entry core = CoreRecord(options().coreRecordPath).read().value();
        ::kill(pid_t(probe.processId()), signalNumber);
        QVERIFY(probe.waitForFinished());
        // QProcess reports a process killed by a signal as CrashExit. NormalExit with code 0 means
        // that the probe caught the signal and returned from main.
        QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
        QCOMPARE(probe.exitCode(), 0);
        // The line break before the word makes sure that "stopped" is a line of its own and the
        // last one, whatever log lines came before it.
        QVERIFY(probe.readAll().trimmed().endsWith("\nstopped"));
        QVERIFY(!control.isRunningExecutable(core.pid, core.executable));
        QVERIFY(!QFileInfo::exists(core.configFolder));
        QCOMPARE(proxySettings(), userProxy());
    }

    void secondInstanceLeavesTheFirstAlone()
    {
        setUserProxy();
        QProcess first;
        QVERIFY(startProbe(first));
        const CoreRecord::Entry core = CoreRecord(options().coreRecordPath).read().value();

        // Reads the same record as the probe. That record names a client that is still alive, so
        // the recovery must not treat its core as left over.
        ProxiedCore second(*proxy, control, options());
        await(second.recoverAfterCrash());
        // Refused, as the first instance's core holds the local ports.
        QVERIFY(!await(second.connect(ServerModel::fromVlessLink(link()), {}, "1.1.1.1", SplitMode::vpnOnly)));
        // Gives true because this supervisor has nothing to take down. The checks after it show
        // that it touched neither the first one's core nor its proxy.
        QVERIFY(await(second.disconnect()));
        QVERIFY(control.isRunningExecutable(core.pid, core.executable));
        QVERIFY(isOurs(proxySettings()));
        QCOMPARE(fetchThroughTunnel().second, QByteArray("tunnelled"));

        ::kill(pid_t(first.processId()), SIGTERM);
        QVERIFY(first.waitForFinished());
        // The first instance still has its copy of the user's proxy, so the second did not use it
        // up.
        QCOMPARE(proxySettings(), userProxy());
    }

    void startupKillsOnlyOurOrphanedCore()
    {
        // An earlier run crashed: its core still runs, its proxy is still on.
        QProcess orphan;
        orphan.start(QCoreApplication::applicationDirPath() + "/assets/xray/xray", {"-c", work.filePath("server.json")});
        QVERIFY(orphan.waitForStarted());
        QProcess stranger; // another program's core
        stranger.start("v2ray", {"-version"});
        QVERIFY(stranger.waitForStarted());
        // A process that has ended supplies a pid for the record's client, so the recovery sees a
        // client that is no longer running.
        QProcess deadClient;
        deadClient.start("true");
        QVERIFY(deadClient.waitForFinished());
        QTemporaryDir folder(QDir(QDir::tempPath()).filePath("xray_XXXXXX"));
        // The recovery is expected to delete the folder, so QTemporaryDir must not do it.
        folder.setAutoRemove(false);
        // The order is core pid, core executable, client pid and configuration folder. Pid and
        // executable go together: a pid can be given to another program later, so the number alone
        // does not identify our core.
        CoreRecord(options().coreRecordPath).write({orphan.processId(), "/usr/bin/v2ray", deadClient.processId(), folder.path()});
        // A proxy pointing at our ports that no run of ours switched on is someone else's.
        QVERIFY(await(proxy->enableHttpAndSocksProxy()));

        ProxiedCore xray(*proxy, control, options());
        await(xray.recoverAfterCrash());
        QTRY_COMPARE_WITH_TIMEOUT(orphan.state(), QProcess::NotRunning, 5000);
        // CrashExit means that the orphan was ended by a signal. The stranger below ends with
        // NormalExit, by itself, although it runs the same program.
        QCOMPARE(orphan.exitStatus(), QProcess::CrashExit);
        QVERIFY(!QFileInfo::exists(folder.path()));
        QVERIFY(!CoreRecord(options().coreRecordPath).read());
        QTRY_COMPARE_WITH_TIMEOUT(stranger.state(), QProcess::NotRunning, 5000);
        QCOMPARE(stranger.exitStatus(), QProcess::NormalExit);
        // No copy of a user's proxy was saved, so the recovery has no sign that our client
        // switched this one on, and it leaves it.
        QCOMPARE(proxyMode(), "'manual'");

        // Only a folder of our own making is ever removed.
        QTemporaryDir foreignFolder;
        // With pid 0 and no executable there is no core to end, which leaves the folder as the one
        // thing the recovery could act on.
        CoreRecord(options().coreRecordPath).write({0, QString(), deadClient.processId(), foreignFolder.path()});
        await(xray.recoverAfterCrash());
        QVERIFY(QFileInfo::exists(foreignFolder.path()));
        // Switched off by hand, because no connection exists here whose disconnect would do it.
        QVERIFY(await(proxy->disableProxy()));
    }

    // The measurements' folders (each holds a batch of servers' user ids) go at the next
    // start when their process is gone; a running process's stay.
    void leftoverMeasurementFoldersGo()
    {
        QProcess gone;
        gone.start("true");
        QVERIFY(gone.waitForFinished());
        QProcess alive;
        alive.start("sleep", {"30"});
        QVERIFY(alive.waitForStarted());
        const QDir temporary(QDir::tempPath());
        // A QVERIFY inside the lambda returns from the lambda alone. The unnamed QFile creates an
        // empty file and closes it at once, so each folder has content and removing it takes a
        // recursive delete.
        const auto folder = [&temporary](const QString &name) {
            QVERIFY(temporary.mkpath(name));
            QVERIFY(QFile(temporary.filePath(name + "/config.json")).open(QIODevice::WriteOnly));
        };
        // The number in the name is the pid of the process that owns the folder:
        // xray_probe_4711_aaaaaa belongs to process 4711 and may go once that process has ended.
        const QString ofGone = QStringLiteral("xray_probe_%1_aaaaaa").arg(gone.processId());
        const QString ofAlive = QStringLiteral("xray_probe_%1_bbbbbb").arg(alive.processId());
        const QString unnamed = QStringLiteral("xray_probe_cccccc"); // an earlier version's
        folder(ofGone);
        folder(ofAlive);
        folder(unnamed);
        ProxiedCore xray(*proxy, control, options());
        await(xray.recoverAfterCrash());
        QVERIFY(!temporary.exists(ofGone));
        // A name without a pid offers no process to check, so the folder counts as left over.
        QVERIFY(!temporary.exists(unnamed));
        QVERIFY(temporary.exists(ofAlive));
        // The sleeping process and its folder outlive the recovery on purpose, so the test removes
        // both itself.
        alive.kill();
        alive.waitForFinished();
        QDir(temporary.filePath(ofAlive)).removeRecursively();
    }

    // What the client writes for the transports the test core knows passes the core's own
    // check (v2ray 4.34 here; Xray reads the same fields).
    void generatedConfigurationsPassTheCoresCheck_data()
    {
        QTest::addColumn<QString>("query");
        QTest::newRow("tcp") << "security=none&type=tcp";
        QTest::newRow("tls over tcp") << "security=tls&sni=a.example&fp=chrome&alpn=h2,http/1.1";
        QTest::newRow("websocket over tls") << "security=tls&type=ws&path=/ws&host=ws.example&sni=ws.example";
        QTest::newRow("tcp with the http header") << "security=none&type=tcp&headerType=http&path=/a&host=h.example";
    }
    void generatedConfigurationsPassTheCoresCheck()
    {
        QFETCH(QString, query);
        const VlessConfig config = VlessConfig::fromServer(
            ServerModel::fromVlessLink(QStringLiteral("vless://%1@127.0.0.1:443?%2#T").arg(userId, query)));
        // Writes the configuration into a new folder named after this pattern and returns the
        // file's path. The caller has to remove that folder.
        const QString path = XrayCore::saveConfig(
            XrayConfigGenerator::generateConfig(config, {}, QStringLiteral("1.1.1.1"), SplitMode::vpnOnly, QStringLiteral("p.example")),
            QStringLiteral("xray_check_XXXXXX"));
        QProcess check;
        // Puts both output streams into one, so the core's complaint is in the failure message
        // whichever stream it uses.
        check.setProcessChannelMode(QProcess::MergedChannels);
        check.start("v2ray", {"-test", "-config", path});
        QVERIFY(check.waitForFinished(20000));
        const QByteArray said = check.readAll();
        // Removed before the verdict, because a failing check returns at once and would leave the
        // folder behind.
        QDir(QFileInfo(path).path()).removeRecursively();
        QVERIFY2(check.exitCode() == 0, said.constData());
    }


    // WebSocket over TLS, by name (the link's sni and host, the certificate's own name):
    // the link's TLS and WebSocket settings reach the core, and traffic flows. The test's
    // certificate authority is the core's trust store for this run (Go reads SSL_CERT_FILE).
    void webSocketOverTlsCarriesTraffic()
    {
        const QString key = work.filePath("ws-key.pem");
        const QString certificate = work.filePath("ws-cert.pem");
        QProcess openssl;
        // The certificate signs itself and is marked as an authority, so one file serves as the
        // server's certificate and as the client core's trust store. The name is repeated as
        // subjectAltName because Go checks host names against that and not against the common
        // name.
        openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", certificate,
                                  "-days", "1", "-subj", "/CN=ws.test", "-addext", "subjectAltName=DNS:ws.test",
                                  "-addext", "basicConstraints=critical,CA:TRUE"});
        QVERIFY(openssl.waitForFinished(30000));
        QCOMPARE(openssl.exitCode(), 0);
        const Json tls = {{"certificates", Json::array({{{"certificateFile", certificate.toStdString()},
                                                        {"keyFile", key.toStdString()}}})}};
        quint16 port = 0;
        const auto server = startServer({{"network", "ws"}, {"security", "tls"}, {"tlsSettings", tls},
                                         {"wsSettings", {{"path", "/ws"}}}},
                                        port, "server-ws-tls");
        QVERIFY(server);
        // The client core inherits the variable when carry() starts it, so it has to be set by
        // then. It is taken back before the checks, so that a failure cannot leave it set for
        // later tests.
        qputenv("SSL_CERT_FILE", certificate.toUtf8());
        const auto [connected, status, body] = carry(
            QStringLiteral("vless://%1@127.0.0.1:%2?security=tls&type=ws&path=/ws&host=ws.test&sni=ws.test#W").arg(userId).arg(port));
        qunsetenv("SSL_CERT_FILE");
        QVERIFY(connected);
        QCOMPARE(status, 200);
        QCOMPARE(body, QByteArray("tunnelled"));
    }

    // A server whose TCP carries the HTTP header disguise: the link's header reaches the
    // core, and traffic flows.
    void theTcpHttpHeaderCarriesTraffic()
    {
        // Path and host are the same as in the link below, so that both ends describe the same
        // disguise. The server's side is written by hand here, and the client's side comes from
        // the generator.
        const Json header = {{"type", "http"},
                             {"request", {{"path", Json::array({"/a"})}, {"headers", {{"Host", Json::array({"h.example"})}}}}}};
        quint16 port = 0;
        const auto server = startServer({{"network", "tcp"}, {"security", "none"}, {"tcpSettings", {{"header", header}}}},
                                        port, "server-http-header");
        QVERIFY(server);
        // The link gives one path and one host as plain text, and the generator has to turn them
        // into the arrays the core reads. A fetched body shows that the server accepted the
        // result.
        const auto [connected, status, body] = carry(
            QStringLiteral("vless://%1@127.0.0.1:%2?security=none&type=tcp&headerType=http&path=/a&host=h.example#H").arg(userId).arg(port));
        QVERIFY(connected);
        QCOMPARE(status, 200);
        QCOMPARE(body, QByteArray("tunnelled"));
    }
};

QTEST_GUILESS_MAIN(TestProxiedCore)
#include "tst_XrayCore.moc"
