// connect() until connected and disconnect() of the core supervisor with the real Windows
// core under Wine (WinINet switched in process, the core created in its job), beside what a
// connect cannot avoid: the same core's own time from start until its SOCKS port accepts,
// on the same configuration (probed every 2 ms). The account's proxy settings are put back.
//   bench_windows_connect CORE_EXE SERVER_PORT USER_ID    (a VLESS server on 127.0.0.1,
//   in a network namespace of its own: scripts/windows-bench.sh)
#include <algorithm>
#include <cstdio>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "WindowsBench.h"
#include "models/LocalPorts.h"
#include "models/VlessConfig.h"
#include "platform/ProcessCommandRunner.h"
#include "platform/windows/WinInetProxy.h"
#include "platform/windows/WindowsCoreProcess.h"
#include "services/core/xray/XrayConfigGenerator.h"
#include "support/ProxiedCore.h"
#include "utils/JsonFields.h"
#include "utils/TcpProbe.h"

using namespace std::chrono_literals;

using WindowsBench::await;
using WindowsBench::median;

namespace {
double milliseconds(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: bench_windows_connect CORE_EXE SERVER_PORT USER_ID\n");
        return 2;
    }
    const QString core = QString::fromLocal8Bit(argv[1]);
    const ServerModel server = ServerModel::fromVlessLink(
        QStringLiteral("vless://%1@127.0.0.1:%2?security=none#Bench").arg(QString::fromLatin1(argv[3]), QString::fromLatin1(argv[2])));
    QTemporaryDir work;
    ProcessCommandRunner runner;
    WinInetProxy proxy(runner);
    const std::optional<Json> original = await(proxy.saveState());
    WindowsCoreProcess control;
    ProxiedCore::Options options;
    options.executableCandidates = {core};
    options.coreRecordPath = work.filePath("record.json");
    options.proxyBackupPath = work.filePath("backup.json");
    ProxiedCore xray(proxy, control, options);

    std::vector<double> connects, disconnects, bare;
    for (int i = 0; i < 11; ++i) {
        QElapsedTimer timer;
        timer.start();
        if (!await(xray.connect(server, {}, QStringLiteral("1.1.1.1"), SplitMode::vpnOnly))) {
            std::fprintf(stderr, "connect failed: %s\n", qPrintable(xray.lastError().value_or(QString())));
            return 1;
        }
        const double connected = milliseconds(timer);
        timer.restart();
        await(xray.disconnect());
        if (i > 0) { // the first start warms the file cache
            connects.push_back(connected);
            disconnects.push_back(milliseconds(timer));
        }
    }

    const Json config = XrayConfigGenerator::generateConfig(VlessConfig::fromServer(server), {}, "1.1.1.1", SplitMode::vpnOnly);
    QFile file(work.filePath("client.json"));
    file.open(QIODevice::WriteOnly);
    file.write(JsonFields::toIndentedText(config));
    file.close();
    for (int i = 0; i < 11; ++i) {
        QProcess bareCore;
        QElapsedTimer timer;
        timer.start();
        bareCore.start(core, {QStringLiteral("-c"), QDir::toNativeSeparators(file.fileName())});
        while (!await(TcpProbe::canConnect(QStringLiteral("127.0.0.1"), LocalPorts::socks, 100ms))) {
            if (bareCore.state() == QProcess::NotRunning || bareCore.waitForFinished(0)) {
                std::fprintf(stderr, "the core alone did not start: %s\n", bareCore.readAll().constData());
                return 1;
            }
            QThread::msleep(2);
        }
        if (i > 0)
            bare.push_back(milliseconds(timer));
        bareCore.kill();
        bareCore.waitForFinished();
    }
    if (original)
        await(proxy.restoreState(*original));

    const double connect = median(connects), disconnect = median(disconnects), floor = median(bare);
    std::printf("connect() until connected, median of 10: %.1f ms; the core's own start to port: %.1f ms: %.2fx\n",
                connect, floor, connect / floor);
    std::printf("disconnect() (core stopped, the user's proxy back), median of 10: %.1f ms; beside the core's start to port: %.2fx\n",
                disconnect, disconnect / floor);
    return 0;
}
