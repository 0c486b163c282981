// Whole-system mode beside proxy mode, in one run, in the world of scripts/protection-env.sh
// (a VLESS server across a veth pair, the real helper on a private bus): connecting until
// connected, a new TCP connection and a GET through the transparent path beside the SOCKS
// path, a 200 MB transfer through each, and the whole-system rules' set-up and removal in
// the helper beside the same rules made by spawning nft and ip. Each figure beside its
// baseline as a ratio.
#include <algorithm>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkProxy>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTextStream>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusArgument>
#include <QDBusMetaType>

#include "platform/ProcessCommandRunner.h"
#include "platform/linux/LinuxCoreProcess.h"
#include "platform/linux/LinuxProtectionHelper.h"
#include "platform/linux/LinuxProxyService.h"
#include "support/ProtectedClient.h"
#include "support/ServerCore.h"

namespace {
// Both GETs, the bulk transfers and the connection check aim at this one address, so the two modes
// are compared over the same far side.
const QString far4 = QStringLiteral("198.18.0.2");
QTextStream out(stdout);

// The list comes by value because it is sorted here. The middle is taken at size / 2: of 7 values
// the fourth smallest, of 50 the twenty-sixth. An empty list gives 0.
double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[values.size() / 2];
}

// The ratio is figure over baseline, so 6 ms beside 4 ms prints 1.50x; a baseline of 0 or below
// prints 0.00x instead of dividing. As the arguments are filled in one after another, `what` must
// hold no place marker such as %2, which a later argument would replace.
void line(const QString &what, double figure, double baseline, const char *unit)
{
    out << QStringLiteral("%1: %2 %3 beside %4 %3: %5x\n")
               .arg(what)
               .arg(figure, 0, 'f', 3)
               .arg(QLatin1String(unit))
               .arg(baseline, 0, 'f', 3)
               .arg(baseline > 0 ? figure / baseline : 0, 0, 'f', 2);
    out.flush();
}

// A new connection and "GET /" answered, through `proxy` (none: as any program).
double connectAndGet(const QNetworkProxy &proxy)
{
    // The clock starts before the connect, so the figure holds the connection, any SOCKS
    // negotiation, the request and the answer.
    QElapsedTimer took;
    took.start();
    QTcpSocket socket;
    socket.setProxy(proxy);
    socket.connectToHost(far4, 8080);
    if (!socket.waitForConnected(3000)) {
        out << "GET: " << socket.errorString() << '\n';
        return -1;
    }
    // The host as the address: the SOCKS inbound sniffs it and connects to what it names.
    socket.write("GET / HTTP/1.0\r\nHost: 198.18.0.2:8080\r\n\r\n");
    QByteArray answer;
    // The limit of 3 seconds is for each wait, not for the whole answer. A wait also ends when the
    // far side closes, and the read after the loop picks up what is still buffered then.
    while (!answer.contains("far side") && socket.waitForReadyRead(3000))
        answer += socket.readAll();
    answer += socket.readAll();
    if (!answer.contains("far side"))
        out << "GET answered " << answer.size() << " bytes: " << socket.errorString() << '\n';
    return answer.contains("far side") ? took.nsecsElapsed() / 1e6 : -1;
}

// MB/s of `bytes` from the far side's bulk source.
double bulk(const QNetworkProxy &proxy, qint64 bytes)
{
    QTcpSocket socket;
    socket.setProxy(proxy);
    // 0 means no limit on the socket's own buffer, so that a cap there does not slow the transfer.
    socket.setReadBufferSize(0);
    socket.connectToHost(far4, 7002);
    if (!socket.waitForConnected(3000))
        return -1;
    // Started only once connected: the cost of connecting is left out of the rate, while the
    // request's way to the far side is in it.
    QElapsedTimer took;
    took.start();
    socket.write(QByteArray::number(bytes) + '\n');
    qint64 got = 0;
    // The data is thrown away as it comes and only counted, so 200 MB never pile up in memory. A
    // pause of 5 seconds or a close ends the loop, and a short count then gives -1.
    while (got < bytes && socket.waitForReadyRead(5000))
        got += socket.skip(socket.bytesAvailable());
    // In units of a million bytes: 200,000,000 bytes in 2 seconds are 200 / 2 = 100 MB/s.
    return got >= bytes ? (bytes / 1e6) / (took.nsecsElapsed() / 1e9) : -1;
}

// The same rules as the helper's whole-system route, by the commands a script would run.
double spawnedRules(bool add)
{
    QElapsedTimer took;
    took.start();
    // Each command is waited for before the next starts, as in a script. Closing the write channel
    // gives nft the end of its input, without which "-f -" would go on reading.
    const auto run = [](const QString &program, const QStringList &arguments, const QByteArray &input = {}) {
        QProcess process;
        process.start(program, arguments);
        process.write(input);
        process.closeWriteChannel();
        process.waitForFinished(5000);
    };
    if (add) {
        // The output chain marks packets with 0x7776, and a chain of type route has a changed mark
        // routed again. Port 53 is marked before the line for local destinations, so lookups sent
        // to a local resolver are diverted too, while other local traffic is left alone. Packets
        // already carrying 0x7777 leave first and keep their normal route.
        run(QStringLiteral("nft"), {QStringLiteral("-f"), QStringLiteral("-")},
            "table inet bench_route {\n chain output { type route hook output priority mangle; policy accept;\n"
            "  meta mark 0x7777 return\n  meta l4proto { tcp, udp } th dport 53 meta mark set 0x7776 return\n"
            "  fib daddr type local return\n  meta l4proto { tcp, udp } meta mark set 0x7776\n }\n"
            " chain prerouting { type filter hook prerouting priority mangle; policy accept;\n"
            "  meta mark 0x7776 meta l4proto { tcp, udp } tproxy ip to 127.0.0.1:9 accept\n }\n}\n");
        // Marked packets look in table 30582 (0x7776 in decimal), where a local route over lo
        // takes every destination as this machine's own. That brings them to the prerouting chain
        // and its tproxy line. IPv4 and IPv6 each need their own rule and route, so adding takes
        // five processes with nft.
        for (const QString &family : {QStringLiteral("-4"), QStringLiteral("-6")}) {
            run(QStringLiteral("ip"), {family, QStringLiteral("rule"), QStringLiteral("add"), QStringLiteral("fwmark"),
                                       QStringLiteral("0x7776"), QStringLiteral("lookup"), QStringLiteral("30582")});
            run(QStringLiteral("ip"), {family, QStringLiteral("route"), QStringLiteral("add"), QStringLiteral("local"),
                                       family == u"-4" ? QStringLiteral("0.0.0.0/0") : QStringLiteral("::/0"),
                                       QStringLiteral("dev"), QStringLiteral("lo"), QStringLiteral("table"), QStringLiteral("30582")});
        }
    } else {
        // Deleting the table takes both chains with it; the rules and routes of the two families
        // live outside nft and go one by one. All that was added must go, as the next round adds
        // it again.
        run(QStringLiteral("nft"), {QStringLiteral("delete"), QStringLiteral("table"), QStringLiteral("inet"), QStringLiteral("bench_route")});
        for (const QString &family : {QStringLiteral("-4"), QStringLiteral("-6")}) {
            run(QStringLiteral("ip"), {family, QStringLiteral("rule"), QStringLiteral("del"), QStringLiteral("fwmark"),
                                       QStringLiteral("0x7776"), QStringLiteral("lookup"), QStringLiteral("30582")});
            run(QStringLiteral("ip"), {family, QStringLiteral("route"), QStringLiteral("flush"), QStringLiteral("table"),
                                       QStringLiteral("30582")});
        }
    }
    return took.nsecsElapsed() / 1e6;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir work;
    // Both conditions are checked before any core or helper is touched.
    if (!qEnvironmentVariableIsSet("VEXLORA_TEST_LINK") || !prepareCoreEnvironment(work.path())) {
        out << "run through scripts/protection-env.sh\n";
        return 1;
    }
    ProcessCommandRunner runner;
    LinuxCoreProcess control;
    LinuxProxyService proxy(runner, QStringLiteral("GNOME"), true, QString());
    LinuxProtectionHelper helper;
    const ServerModel server = ServerModel::fromVlessLink(qEnvironmentVariable("VEXLORA_TEST_LINK"));
    const QUrl check(QStringLiteral("http://%1:8080/generate_204").arg(far4));
    // An odd number, so that the median is a round that was really measured.
    constexpr int rounds = 7;
    const QNetworkProxy socks(QNetworkProxy::Socks5Proxy, QStringLiteral("127.0.0.1"), 10808);
    // Given explicitly, this keeps an application-wide proxy out of it: the socket connects
    // directly, and only the system's routing can divert it.
    const QNetworkProxy none(QNetworkProxy::NoProxy);
    constexpr qint64 bulkBytes = 200'000'000;

    QList<double> proxyConnects, wholeConnects, socksGets, transparentGets, setups, removals, spawnedSetups, spawnedRemovals;
    double socksBulk = 0, transparentBulk = 0;
    // Proxy mode runs all its rounds first, then whole-system mode. The client of one mode is
    // destroyed at the end of the loop's body, before the other is made.
    for (const bool whole : {false, true}) {
        auto c = ProtectedClient::make(control, proxy, helper, work.path(), {.wholeSystem = whole}, check);
        for (int i = 0; i < rounds; ++i) {
            QElapsedTimer took;
            took.start();
            if (!await(c->vpn->connect(server))) {
                out << "the connection failed\n";
                return 1;
            }
            (whole ? wholeConnects : proxyConnects) << took.nsecsElapsed() / 1e6;
            // Traffic is measured once per mode, in the last round, while the connection is still
            // up: 50 GETs and one bulk transfer.
            if (i == rounds - 1) {
                for (int j = 0; j < 50; ++j)
                    (whole ? transparentGets : socksGets) << connectAndGet(whole ? none : socks);
                (whole ? transparentBulk : socksBulk) = bulk(whole ? none : socks, bulkBytes);
            }
            await(c->vpn->disconnect());
        }
    }
    // The helper's own timing of its last route, read from its state map.
    for (int i = 0; i < rounds; ++i) {
        // The disconnect comes before the state is read, so that this round's removal has happened
        // as well as its set-up.
        auto c = ProtectedClient::make(control, proxy, helper, work.path(), {.wholeSystem = true}, check);
        await(c->vpn->connect(server));
        await(c->vpn->disconnect());
        QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.vexlora.Helper1"), QStringLiteral("/org/vexlora/Helper1"),
                                                           QStringLiteral("org.vexlora.Helper1"), QStringLiteral("State"));
        // The call blocks until the helper replies. Without a usable map in the reply, both
        // figures read as 0.
        const QVariantMap state = qdbus_cast<QVariantMap>(QDBusConnection::systemBus().call(call).arguments().value(0));
        // Microseconds to milliseconds: 2500 becomes 2.5, the unit of the spawned figures.
        setups << state.value(QStringLiteral("divertSetupUs")).toDouble() / 1000;
        removals << state.value(QStringLiteral("divertRemovalUs")).toDouble() / 1000;
        // Made and removed within the round, after the client has disconnected, so each set-up
        // starts without the previous round's table.
        spawnedSetups << spawnedRules(true);
        spawnedRemovals << spawnedRules(false);
    }
    line(QStringLiteral("connect until connected, whole-system beside proxy mode (goal <= 1.3x)"), median(wholeConnects),
         median(proxyConnects), "ms");
    line(QStringLiteral("new TCP connection + GET, transparent beside SOCKS"), median(transparentGets), median(socksGets), "ms");
    // Here more is better, unlike the times around it: a ratio below 1 means the transparent path
    // is slower.
    line(QStringLiteral("200 MB transfer, transparent beside SOCKS (goal >= 0.85x)"), transparentBulk, socksBulk, "MB/s");
    line(QStringLiteral("whole-system rules set up in process beside spawning nft and ip (goal <= 5 ms)"), median(setups),
         median(spawnedSetups), "ms");
    line(QStringLiteral("whole-system rules removed in process beside spawning nft and ip (goal <= 5 ms)"), median(removals),
         median(spawnedRemovals), "ms");
    return 0;
}
