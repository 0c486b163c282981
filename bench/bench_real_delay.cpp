// The real-delay measurement through real cores (v2ray as the measuring core and as the
// VLESS server, on loopback): 100 and 500 servers (each its own user of one server core),
// the time until every figure is in beside the batches times the slowest single request
// of the same run; the batch core's start-to-listening time beside a connection core's
// start to its SOCKS port; the longest stall of the event loop; resident memory of the
// client and the batch cores while it runs. Run it in a network namespace of its own:
//   scripts/in-netns.sh build/bench/bench_real_delay
#include <cstdio>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QThread>
#include <QUuid>

#include "../tests/support/Await.h"
#include "../tests/support/ServerCore.h"
#include "RatioReporter.h"
#include "fake_service/FakeVexloraService.h"
#include "platform/linux/LinuxCoreProcess.h"
#include "services/RealDelayService.h"

using namespace std::chrono_literals;

namespace {
// Resident memory in MB of a process (0 when gone).
double residentMb(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

// The measuring cores' resident memory now, in MB.
double measuringCoresMb()
{
    QProcess pgrep;
    pgrep.start(QStringLiteral("pgrep"), {QStringLiteral("-f"), QStringLiteral("xray_probe_")});
    pgrep.waitForFinished();
    double total = 0;
    for (const QByteArray &pid : pgrep.readAllStandardOutput().split('\n'))
        if (!pid.trimmed().isEmpty())
            total += residentMb(pid.trimmed().toLongLong());
    return total;
}

// A connection core's start to its SOCKS port, as the connection starts it (the baseline of
// the batch core's start).
double connectionCoreStartMs(const QString &folder, quint16 serverPort, const QString &userId)
{
    const quint16 socks = 10808;
    const Json config = {
        {"log", {{"loglevel", "warning"}}},
        {"inbounds", Json::array({{{"listen", "127.0.0.1"}, {"port", socks}, {"protocol", "socks"}}})},
        {"outbounds", Json::array({{{"protocol", "vless"},
                                    {"settings", {{"vnext", Json::array({{{"address", "127.0.0.1"}, {"port", serverPort},
                                                                           {"users", Json::array({{{"id", userId.toStdString()}, {"encryption", "none"}}})}}})}}}}})},
    };
    QFile file(QDir(folder).filePath("connection.json"));
    file.open(QIODevice::WriteOnly);
    file.write(JsonFields::toIndentedText(config));
    file.close();
    QProcess core;
    QElapsedTimer took;
    took.start();
    core.start(QStringLiteral("v2ray"), {QStringLiteral("-c"), file.fileName()});
    core.waitForStarted();
    while (!await(TcpProbe::canConnect(QStringLiteral("127.0.0.1"), socks, 200ms)) && took.elapsed() < 10000)
        QThread::msleep(1);
    const double ms = double(took.nsecsElapsed()) / 1e6;
    core.kill();
    core.waitForFinished();
    return ms;
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("vexlora.*=false"));
    QTemporaryDir work;
    qputenv("LOCALAPPDATA", work.path().toUtf8());
    QStringList users;
    for (int i = 0; i < 500; ++i)
        users << QUuid::createUuid().toString(QUuid::WithoutBraces);
    ServerCore server(work.path(), users);
    if (!server.start()) {
        std::fprintf(stderr, "the server core did not start\n");
        return 1;
    }
    FakeVexloraService stub;
    stub.listen();
    stub.setConnectivityAnswer({204, {}, "text/plain", 0ms, false});
    LinuxCoreProcess control;
    RealDelayService::Options options;
    options.url = QUrl(stub.baseUrl().toString() + QStringLiteral("/generate_204"));
    RealDelayService delays(control, options);

    for (const int count : {100, 500}) {
        QList<ServerModel> servers;
        for (int i = 0; i < count; ++i)
            servers << ServerModel::fromVlessLink(server.link(i, QStringLiteral("S%1").arg(i)));
        int slowest = 0, working = 0;
        QObject::connect(&delays, &RealDelayService::measured, &app, [&](const QString &, const RealDelay &delay) {
            if (delay.works()) {
                ++working;
                slowest = std::max(slowest, delay.milliseconds);
            }
        });
        // The event loop's longest stall and the memory, sampled every 10 ms while it runs.
        QElapsedTimer sinceTick;
        sinceTick.start();
        qint64 longestStall = 0;
        double clientMb = 0, coresMb = 0;
        int ticks = 0;
        QTimer sampler;
        QObject::connect(&sampler, &QTimer::timeout, [&] {
            longestStall = std::max(longestStall, sinceTick.restart());
            if (++ticks % 10 == 0) {
                clientMb = std::max(clientMb, residentMb(QCoreApplication::applicationPid()));
                coresMb = std::max(coresMb, measuringCoresMb());
            }
        });
        const double clientBeforeMb = residentMb(QCoreApplication::applicationPid());
        sampler.start(10);
        QElapsedTimer took;
        took.start();
        await(delays.measure(servers));
        const double totalMs = double(took.nsecsElapsed()) / 1e6;
        sampler.stop();
        QObject::disconnect(&delays, &RealDelayService::measured, &app, nullptr);
        const int batches = (count + options.batchSize - 1) / options.batchSize;
        std::printf("== %d servers: %d working, %d batches\n", count, working, batches);
        printRatio(std::to_string(count) + " servers, all in (ms)", totalMs,
                   std::to_string(batches) + " x slowest request (ms)", double(batches * std::max(1, slowest)));
        printRatio("batch core start (ms)", double(delays.lastCoreStartMs()), "connection core start (ms)",
                   connectionCoreStartMs(work.path(), server.port(), users.first()));
        printRatio("longest loop stall (ms)", double(longestStall) - 10.0, "the 50 ms budget", 50.0);
        printRatio("client resident (MB)", clientMb, "client before (MB)", clientBeforeMb);
        std::printf("measuring cores resident, at most: %.1f MB\n", coresMb);
    }
    return 0;
}
