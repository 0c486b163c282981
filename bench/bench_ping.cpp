// Pinging 1,000 loopback servers (half listening, half refused) with the latency meter,
// against the slowest single probe of the same run (each probe's own time, from its
// connect to the answer); and the event loop's longest stall meanwhile. Also the round
// trip of one statistics query to a running core (needs v2ray; run in a network namespace
// of its own: scripts/in-netns.sh build/bench/bench_ping).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

#include "../tests/support/Await.h"
#include "../tests/support/RawListener.h"
#include "RatioReporter.h"
#include "platform/ProcessCommandRunner.h"
#include "platform/linux/LinuxCoreProcess.h"
#include "platform/linux/LinuxProxyService.h"
#include "services/PingService.h"
#include "services/TrafficStatsService.h"
#include "support/ProxiedCore.h"
#include "utils/FrameworkErrorHook.h"

using namespace std::chrono_literals;

namespace {
QList<ServerModel> loopbackServers(quint16 open, quint16 closed)
{
    QList<ServerModel> servers;
    for (int i = 0; i < 1000; ++i) {
        servers << ServerModel::fromVlessLink(
            QStringLiteral("vless://user-%1@127.0.0.1:%2?security=none#S%1").arg(i).arg(i % 2 ? open : closed));
    }
    return servers;
}

// The longest gap between the ticks of a 1 ms timer while it runs.
class StallMeter : public QObject
{
public:
    StallMeter()
    {
        _timer.setInterval(1);
        connect(&_timer, &QTimer::timeout, this, [this] {
            _longest = std::max(_longest, _sinceTick.restart());
        });
        _sinceTick.start();
        _timer.start();
    }
    qint64 longest() const { return _longest; }

private:
    QTimer _timer;
    QElapsedTimer _sinceTick;
    qint64 _longest = 0;
};

double slowestProbe = 0;
double longestStall = 0;

void pingAllServers(benchmark::State &state)
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 closed = probe.serverPort();
    probe.close();
    const PingService ping;
    for (auto _ : state) {
        // A deep accept queue, fresh for every run: the kernel completes every handshake
        // without the benchmark accepting anything.
        const RawListener open(4096);
        const QList<ServerModel> servers = loopbackServers(open.port, closed);
        StallMeter stalls;
        QElapsedTimer timer;
        timer.start();
        const QHash<QString, int> results = await(ping.pingAllServers(servers));
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        if (results.size() != 500)
            state.SkipWithError("not every listening server answered");
        int slowest = 0;
        for (const int ms : results)
            slowest = std::max(slowest, ms);
        slowestProbe = std::max(slowestProbe, double(slowest));
        longestStall = std::max(longestStall, double(stalls.longest()));
    }
    state.counters["slowest_probe_ms"] = slowestProbe;
    state.counters["longest_stall_ms"] = longestStall;
}
BENCHMARK(pingAllServers)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// One QueryStats round trip to a running core.
void statsQuery(benchmark::State &state)
{
    QTemporaryDir work;
    qputenv("XDG_CONFIG_HOME", work.filePath("config").toUtf8());
    qputenv("GSETTINGS_BACKEND", "keyfile");
    ProcessCommandRunner runner;
    LinuxProxyService proxy(runner, "GNOME", true, QString());
    LinuxCoreProcess control;
    ProxiedCore::Options options;
    options.coreRecordPath = work.filePath("core.json");
    options.proxyBackupPath = work.filePath("proxy.json");
    ProxiedCore xray(proxy, control, options);
    // No server is needed: the statistics answer whether or not traffic can flow.
    if (!await(xray.connect(ServerModel::fromVlessLink("vless://d3b5c2a4-1f5e-4c8b-9a7d-0e6f5a4b3c21@127.0.0.1:9?security=none"),
                            {}, "1.1.1.1", SplitMode::vpnOnly))) {
        state.SkipWithError("the core did not start (is v2ray installed, and is this a network namespace of its own?)");
        return;
    }
    TrafficStatsService stats;
    await(stats.query()); // finds the core's service name
    for (auto _ : state) {
        const auto counters = await(stats.query());
        if (!counters)
            state.SkipWithError("no answer");
    }
    await(xray.disconnect());
}
BENCHMARK(statsQuery)->Unit(benchmark::kMillisecond)->Iterations(50);
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("vexlora.*=false"));
    FrameworkErrorHook::install(); // as the client does: Qt 6.4 warns on every statistics query
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter({});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto wall = reporter.times().find("pingAllServers");
    if (wall != reporter.times().end() && slowestProbe > 0)
        std::printf("pingAllServers %10.2f ms  vs slowest single probe %10.2f ms  ratio %.2fx; longest event-loop stall %.0f ms\n",
                    wall->second, slowestProbe, wall->second / slowestProbe, longestStall);
    benchmark::Shutdown();
    return 0;
}
