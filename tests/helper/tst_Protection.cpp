#include <csignal>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDnsLookup>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkDatagram>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

#include "models/LocalPorts.h"
#include "platform/ProcessCommandRunner.h"
#include "platform/linux/LinuxCoreProcess.h"
#include "platform/linux/LinuxProtectionHelper.h"
#include "platform/linux/LinuxProxyService.h"
#include "services/ConnectivityCheck.h"
#include "services/RealDelayService.h"
#include "support/Await.h"
#include "support/ProtectedClient.h"
#include "support/ServerCore.h"

using namespace std::chrono_literals;

namespace {
const QString far4 = QStringLiteral("198.18.0.2");
const QString far6 = QStringLiteral("2001:db8::2");
const QString near4 = QStringLiteral("198.18.0.1");
const QString near6 = QStringLiteral("2001:db8::1");

QStringList farLog()
{
    QFile file(qEnvironmentVariable("VEXLORA_FAR_LOG"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts) : QStringList();
}

void clearFarLog()
{
    QFile file(qEnvironmentVariable("VEXLORA_FAR_LOG"));
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
}

struct Exchange
{
    bool ok = false;
    qint64 ms = 0;
};

// One line out and back, as a program that knows nothing of proxies sends it.
Exchange tcpEcho(const QString &host, quint16 port)
{
    QElapsedTimer took;
    took.start();
    QTcpSocket socket;
    socket.setProxy(QNetworkProxy::NoProxy); // whatever the client sets for its own
    socket.connectToHost(host, port);
    bool ok = socket.waitForConnected(3000);
    if (ok) {
        socket.write("ping\n");
        ok = socket.waitForReadyRead(3000) && socket.readAll().startsWith("ping");
    }
    return {ok, took.elapsed()};
}

Exchange udpEcho(const QString &host, quint16 port)
{
    QElapsedTimer took;
    took.start();
    QUdpSocket socket;
    const bool sent = socket.writeDatagram("ping", QHostAddress(host), port) == 4;
    bool ok = sent && socket.waitForReadyRead(3000);
    if (ok) {
        // A reply from anywhere else would be dropped by a program that connected its socket.
        const QNetworkDatagram reply = socket.receiveDatagram();
        ok = reply.data() == "ping" && reply.senderAddress().isEqual(QHostAddress(host), QHostAddress::TolerantConversion)
            && reply.senderPort() == port;
        if (!ok)
            qWarning() << "UDP reply from" << reply.senderAddress() << reply.senderPort();
    }
    return {ok, took.elapsed()};
}

bool dnsAnswers(QDnsLookup::Type type, const QString &server)
{
    QDnsLookup lookup(type, QStringLiteral("example.org"), QHostAddress(server));
    lookup.lookup();
    [[maybe_unused]] const bool finished = QTest::qWaitFor([&] { return lookup.isFinished(); }, 6000);
    if (lookup.isFinished() && lookup.error() != QDnsLookup::NoError)
        qWarning().noquote() << "DNS" << type << lookup.errorString();
    return lookup.isFinished() && lookup.error() == QDnsLookup::NoError;
}

bool proxiedGet(const QString &url)
{
    QNetworkAccessManager manager;
    manager.setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), LocalPorts::http));
    std::unique_ptr<QNetworkReply> reply(manager.get(QNetworkRequest(QUrl(url))));
    [[maybe_unused]] const bool finished = QTest::qWaitFor([&] { return reply->isFinished(); }, 8000);
    return reply->isFinished() && reply->error() == QNetworkReply::NoError;
}

QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(5000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

QString tables()
{
    return run(QStringLiteral("nft"), {QStringLiteral("list"), QStringLiteral("tables")});
}

QString rules()
{
    return run(QStringLiteral("ip"), {QStringLiteral("rule")}) + run(QStringLiteral("ip"), {QStringLiteral("-6"), QStringLiteral("rule")});
}

// Who the far side heard `kind` from since the log was cleared.
QStringList peers(const QString &kind)
{
    QStringList found;
    for (const QString &line : farLog()) {
        if (line.startsWith(kind + u' '))
            found << line.section(u' ', 1);
    }
    return found;
}
} // namespace

// Whole-system protection as the client runs it: the connection's steps with the helper's
// core, whole-system diversion and the kill switch's holder, against the real helper on a
// private system bus with polkitd, a real VLESS server on the far side of a veth pair, and
// services there that log who they heard from (scripts/protection-env.sh, run by
// tests/helper/protection-test.sh as the user polkit grants).
class TestProtection : public QObject
{
    Q_OBJECT

    QTemporaryDir work;
    ProcessCommandRunner runner;
    LinuxCoreProcess control;
    std::unique_ptr<LinuxProxyService> proxy;
    std::unique_ptr<LinuxProtectionHelper> helper;

    using Client = ProtectedClient;

    std::unique_ptr<Client> client(AppSettings::Changes changes)
    {
        return ProtectedClient::make(control, *proxy, *helper, work.path(), changes,
                                     QUrl(QStringLiteral("http://%1:8080/generate_204").arg(far4)));
    }

    static ServerModel server() { return ServerModel::fromVlessLink(qEnvironmentVariable("VEXLORA_TEST_LINK")); }

    // The helper's view, read directly.
    std::optional<ProtectionHelper::State> held() { return await(helper->state(false)); }

private slots:
    void initTestCase()
    {
        QVERIFY2(qEnvironmentVariableIsSet("VEXLORA_TEST_LINK"), "run through tests/helper/protection-test.sh");
        QVERIFY(work.isValid() && prepareCoreEnvironment(work.path()));
        proxy = std::make_unique<LinuxProxyService>(runner, QStringLiteral("GNOME"), true, QString());
        helper = std::make_unique<LinuxProtectionHelper>();
        QVERIFY(helper->isAvailable());
    }

    void cleanup()
    {
        await(helper->restore());
        QTRY_VERIFY_WITH_TIMEOUT(!tables().contains(QLatin1String("vexlora")), 3000);
    }

    // The helper takes typed values and a configuration it checks; what does not fit is
    // refused with its reason, and nothing is left applied.
    void refusesWhatDoesNotFit_data()
    {
        QTest::addColumn<QString>("config");
        QTest::addColumn<QString>("reason");
        const QString inbound = QStringLiteral(R"({"listen":"127.0.0.1","port":18080,"protocol":"socks"})");
        const QString outbound = QStringLiteral(
            R"({"tag":"proxy","protocol":"vless","settings":{"vnext":[{"address":"198.18.0.2","port":443,"users":[{"id":"x"}]}]}})");
        const auto config = [&](const QString &log, const QString &in, const QString &out) {
            return QStringLiteral(R"({%1"inbounds":[%2],"outbounds":[%3]})").arg(log, in, out);
        };
        QTest::newRow("not JSON") << QStringLiteral("{inbounds") << QStringLiteral("not a JSON object");
        QTest::newRow("a log file") << config(QStringLiteral(R"("log":{"access":"/etc/shadow"},)"), inbound, outbound)
                                    << QStringLiteral("names a file");
        QTest::newRow("a certificate file")
            << config({}, inbound, QString(outbound).replace(QStringLiteral(R"("tag":"proxy",)"),
                                                             QStringLiteral(R"("tag":"proxy","streamSettings":{"tlsSettings":{"certificates":[{"certificateFile":"/root/k"}]}},)")))
            << QStringLiteral("names a file");
        QTest::newRow("an ext: rule file")
            << QString(config({}, inbound, outbound)).replace(u'}' + QStringLiteral("]}"), QStringLiteral("}],\"routing\":{\"rules\":[{\"ip\":[\"ext:/tmp/x.dat:a\"],\"outboundTag\":\"proxy\"}]}}"))
            << QStringLiteral("names a file");
        QTest::newRow("listens beyond loopback")
            << config({}, QString(inbound).replace(QStringLiteral("127.0.0.1"), QStringLiteral("0.0.0.0")), outbound)
            << QStringLiteral("beyond loopback");
        QTest::newRow("a server by name")
            << config({}, inbound, QString(outbound).replace(QStringLiteral("198.18.0.2"), QStringLiteral("vpn.example")))
            << QStringLiteral("not given as an address");
        QTest::newRow("no server") << config({}, inbound, QStringLiteral(R"({"protocol":"freedom"})"))
                                   << QStringLiteral("no server");
    }

    void refusesWhatDoesNotFit()
    {
        QFETCH(QString, config);
        QFETCH(QString, reason);
        const ProtectionHelper::Reply reply = await(helper->startCore(config.toUtf8(), true, true));
        QVERIFY(!reply.ok);
        QVERIFY2(reply.error.contains(reason), qPrintable(reply.error));
        QVERIFY(!tables().contains(QLatin1String("vexlora")));
        // Malformed arguments are the bus's to refuse: nothing reaches the helper's code.
        QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.vexlora.Helper1"), QStringLiteral("/org/vexlora/Helper1"),
                                                           QStringLiteral("org.vexlora.Helper1"), QStringLiteral("Block"));
        call << QStringLiteral("yes");
        QCOMPARE(QDBusConnection::systemBus().call(call).type(), QDBusMessage::ErrorMessage);
    }

    // Proxy mode with "Блокировать интернет без VPN": programs that use the proxy work;
    // nothing else leaves, and it fails at once; the core killed leaves it blocked; the
    // button lifts it.
    void killSwitchInProxyMode()
    {
        auto c = client({.blockWithoutVpn = true, .dnsServer = far4});
        QVERIFY2(await(c->vpn->connect(server())), qPrintable(c->vpn->errorMessage().value_or(QString())));
        QTRY_COMPARE(c->protection->state(), ProtectionProvider::State::guarding);
        QVERIFY(tables().contains(QLatin1String("vexlora_block")));
        clearFarLog();
        QVERIFY(proxiedGet(QStringLiteral("http://%1:8080/").arg(far4)));
        QCOMPARE(peers(QStringLiteral("http")), QStringList{far4}); // through the server
        // The client's own requests (its account's checks) go through the core too.
        {
            clearFarLog();
            QNetworkAccessManager own;
            own.setProxy(QNetworkProxy::DefaultProxy);
            std::unique_ptr<QNetworkReply> reply(own.get(QNetworkRequest(QUrl(QStringLiteral("http://%1:8080/").arg(far4)))));
            QTRY_VERIFY(reply->isFinished());
            QCOMPARE(reply->error(), QNetworkReply::NoError);
            QCOMPARE(peers(QStringLiteral("http")), QStringList{far4});
        }

        const auto nothingLeaks = [&](const char *when) {
            for (const QString &host : {far4, far6}) {
                const Exchange tcp = tcpEcho(host, 7000);
                QVERIFY2(!tcp.ok && tcp.ms < 1000, qPrintable(QStringLiteral("%1: TCP to %2 %3 after %4 ms").arg(when, host, tcp.ok ? "went" : "failed").arg(tcp.ms)));
            }
            QVERIFY2(!udpEcho(far4, 7001).ok, when);
            QVERIFY2(!dnsAnswers(QDnsLookup::A, far4), when);
            for (const QString &line : farLog())
                QVERIFY2(!line.contains(near4) && !line.contains(near6), qPrintable(QStringLiteral("%1: %2").arg(when, line)));
        };
        nothingLeaks("connected");
        // The client's "is the network there" check still gets out directly: through the
        // core's direct inbound.
        {
            clearFarLog();
            ConnectivityCheck::Options options;
            options.url = QUrl(QStringLiteral("http://%1:8080/generate_204").arg(far4));
            options.directPort = c->xray->directPort();
            ConnectivityCheck check(options);
            QVERIFY(options.directPort != 0);
            QVERIFY(await(check.probe(ConnectivityCheck::Route::direct, 3s)).ok);
            QCOMPARE(peers(QStringLiteral("http")), QStringList{near4});
            clearFarLog();
        }

        // The core dies: the block stays, and says so.
        const std::optional<ProtectionHelper::State> state = held();
        QVERIFY(state && state->coreRunning && state->corePid > 0);
        ::kill(pid_t(state->corePid), SIGKILL);
        QTRY_VERIFY_WITH_TIMEOUT(c->vpn->status() != VpnStatus::connected, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(c->protection->state(), ProtectionProvider::State::blocked, 5000);
        nothingLeaks("core killed");

        // "Отключить блокировку".
        QVERIFY(await(c->protection->lift()));
        QCOMPARE(c->protection->state(), ProtectionProvider::State::off);
        clearFarLog();
        QVERIFY(tcpEcho(far4, 7000).ok);
        QCOMPARE(peers(QStringLiteral("tcp")), QStringList{near4});
    }

    // A disconnect the user asks for lifts the block; with "Всегда" it stays, also across a
    // restart of the client, until lifted.
    void aDisconnectLiftsTheBlockUnlessAlways()
    {
        {
            auto c = client({.blockWithoutVpn = true});
            QVERIFY2(await(c->vpn->connect(server())), qPrintable(c->vpn->errorMessage().value_or(QString())));
            QVERIFY(await(c->vpn->disconnect()));
            QTRY_COMPARE(c->protection->state(), ProtectionProvider::State::off);
            QVERIFY(!tables().contains(QLatin1String("vexlora")));
        }
        {
            auto c = client({.blockAlways = true, .blockWithoutVpn = true});
            QVERIFY2(await(c->vpn->connect(server())), qPrintable(c->vpn->errorMessage().value_or(QString())));
            QVERIFY(await(c->vpn->disconnect()));
            QTRY_COMPARE(c->protection->state(), ProtectionProvider::State::blocked);
            await(c->protection->leave());
            QVERIFY(!tcpEcho(far4, 7000).ok);
        }
        {
            // "Всегда" chosen while disconnected blocks at once; the switch turned off lifts it.
            auto c = client({.blockWithoutVpn = true});
            await(c->settings.setBlockAlways(true));
            QTRY_COMPARE(c->protection->state(), ProtectionProvider::State::blocked);
            await(c->settings.setBlockWithoutVpn(false));
            QTRY_COMPARE(c->protection->state(), ProtectionProvider::State::off);
            QVERIFY(tcpEcho(far4, 7000).ok);
            await(c->settings.setBlockWithoutVpn(true));
            QTRY_COMPARE(c->protection->state(), ProtectionProvider::State::blocked);
            await(c->protection->leave());
        }
        // The next start: still blocked, and offered the way back.
        auto restarted = client({.blockAlways = true, .blockWithoutVpn = true});
        await(restarted->protection->start());
        QCOMPARE(restarted->protection->state(), ProtectionProvider::State::blocked);
        QVERIFY(await(restarted->protection->lift()));
        QVERIFY(tcpEcho(far4, 7000).ok);
    }

    // A client that crashes while blocked: the helper keeps the block; the next start
    // finds it and offers the way back.
    void aCrashedClientLeavesTheBlockForTheNextStart()
    {
        QProcess crashed; // a client that asks for a block and is gone right after
        crashed.start(QStringLiteral("dbus-send"), {QStringLiteral("--system"), QStringLiteral("--print-reply"),
                                                    QStringLiteral("--dest=org.vexlora.Helper1"), QStringLiteral("/org/vexlora/Helper1"),
                                                    QStringLiteral("org.vexlora.Helper1.Block"), QStringLiteral("boolean:true")});
        QVERIFY(crashed.waitForFinished(10000) && crashed.exitCode() == 0);
        QTest::qWait(200);
        QVERIFY(!tcpEcho(far4, 7000).ok);
        auto next = client({.blockWithoutVpn = true});
        await(next->protection->start());
        QCOMPARE(next->protection->state(), ProtectionProvider::State::blocked);
        QVERIFY(await(next->protection->lift()));
        QVERIFY(tcpEcho(far4, 7000).ok);
    }

    // "Весь трафик системы": a program that knows nothing of proxies reaches the far side
    // through the VLESS server, over TCP and UDP, IPv4 and IPv6, and its DNS queries to any
    // resolver too; the LAN is reached directly; disconnecting removes every rule.
    void wholeSystemModeCarriesEveryProgram_data()
    {
        QTest::addColumn<bool>("block");
        QTest::newRow("alone") << false;
        QTest::newRow("with the kill switch") << true;
    }

    void wholeSystemModeCarriesEveryProgram()
    {
        QFETCH(bool, block);
        QVERIFY2(dnsAnswers(QDnsLookup::A, far4), "direct DNS");
        const QString rulesBefore = rules();
        auto c = client({.blockWithoutVpn = block, .dnsServer = far4, .wholeSystem = true});
        QVERIFY2(await(c->vpn->connect(server())), qPrintable(c->vpn->errorMessage().value_or(QString())));
        QVERIFY(rules() != rulesBefore);
        QVERIFY(tables().contains(QLatin1String("vexlora_route")));
        clearFarLog();
        if (!tcpEcho(far4, 7000).ok) {
            qWarning().noquote() << run("nft", {"list", "table", "inet", "vexlora_route"});
            qWarning().noquote() << run("ss", {"-tanp"}) << farLog();
        }
        QVERIFY(tcpEcho(far4, 7000).ok);
        QVERIFY(tcpEcho(far6, 7000).ok);
        QVERIFY(udpEcho(far4, 7001).ok);
        QVERIFY(udpEcho(far6, 7001).ok);
        for (const QDnsLookup::Type type : {QDnsLookup::A, QDnsLookup::AAAA, QDnsLookup::TXT})
            QVERIFY2(dnsAnswers(type, far4), qPrintable(QString::number(type) + u' ' + farLog().join(u',')));
        const QStringList log = farLog();
        QVERIFY2(!log.isEmpty(), "the far side heard nothing");
        for (const QString &line : log)
            QVERIFY2(line.endsWith(far4) || line.endsWith(far6), qPrintable(line)); // the server, never us
        QCOMPARE(peers(QStringLiteral("dns16")).size(), 1); // TXT too went through the tunnel
        // The LAN is exempt.
        clearFarLog();
        QVERIFY(tcpEcho(QStringLiteral("192.168.77.2"), 7000).ok);
        QCOMPARE(peers(QStringLiteral("tcp")), QStringList{QStringLiteral("192.168.77.1")});

        QVERIFY(await(c->vpn->disconnect()));
        QTRY_VERIFY_WITH_TIMEOUT(!tables().contains(QLatin1String("vexlora")), 3000);
        QCOMPARE(rules(), rulesBefore);
        clearFarLog();
        QVERIFY(tcpEcho(far4, 7000).ok);
        QCOMPARE(peers(QStringLiteral("tcp")), QStringList{near4});
    }

    // Russian-direct mode in whole-system mode: what the routing sends direct leaves
    // directly (marked, never back into the core) and works.
    void directTrafficLeavesDirectly()
    {
        auto c = client({.dnsServer = far4, .splitMode = QStringLiteral("russian_direct"), .splitTunneling = true, .wholeSystem = true});
        QVERIFY2(await(c->vpn->connect(server())), qPrintable(c->vpn->errorMessage().value_or(QString())));
        clearFarLog();
        QVERIFY(tcpEcho(QStringLiteral("77.88.8.8"), 7000).ok);
        QCOMPARE(peers(QStringLiteral("tcp")), QStringList{near4});
        // 8.8.4.4 is not Russian: through the tunnel.
        QVERIFY(tcpEcho(QStringLiteral("8.8.4.4"), 7000).ok);
        QVERIFY(peers(QStringLiteral("tcp")).last() != near4);
        QVERIFY(await(c->vpn->disconnect()));
    }

    // A client in a cgroup of its own (as a desktop starts programs): its own checks (latency
    // probes, measuring cores, account requests) leave as they are, under the kill switch and
    // in whole-system mode alike. Run by the harness in such a cgroup; other programs'
    // traffic is the other cases' business.
    void theClientsOwnChecksLeaveAsTheyAre()
    {
        if (!qEnvironmentVariableIsSet("VEXLORA_OWN_CGROUP"))
            QSKIP("run by tests/helper/protection-test.sh in a cgroup of its own");
        for (const bool whole : {false, true}) {
            auto c = client({.blockWithoutVpn = true, .dnsServer = far4, .wholeSystem = whole});
            QVERIFY2(await(c->vpn->connect(server())), qPrintable(c->vpn->errorMessage().value_or(QString())));
            QVERIFY(run(QStringLiteral("nft"), {QStringLiteral("list"), QStringLiteral("table"), QStringLiteral("inet"),
                                               QStringLiteral("vexlora_block")})
                        .contains(QLatin1String("socket cgroupv2")));
            clearFarLog();
            QVERIFY(tcpEcho(far4, 7000).ok);
            QCOMPARE(peers(QStringLiteral("tcp")), QStringList{near4}); // directly, not through the server
            // The servers are still measured, through measuring cores of the client's own.
            RealDelayService::Options delays;
            delays.url = QUrl(QStringLiteral("http://%1:8080/generate_204").arg(far4));
            RealDelayService realDelay(control, delays);
            QSignalSpy measured(&realDelay, &RealDelayService::measured);
            await(realDelay.measure({server()}));
            QCOMPARE(measured.count(), 1);
            QVERIFY2(measured.first().at(1).value<RealDelay>().works(), whole ? "whole-system" : "kill switch");
            QVERIFY(await(c->vpn->disconnect()));
        }
    }
};

QTEST_GUILESS_MAIN(TestProtection)
#include "tst_Protection.moc"
