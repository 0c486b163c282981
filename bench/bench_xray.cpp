// connect() until connected and disconnect() of the core supervisor with a real core
// (v2ray) against a local VLESS server core, compared with what a connect cannot avoid:
// the core's own time from start to an open SOCKS port plus a bare write of the same GNOME
// proxy keys through GIO (switching on through the client's own proxy switch, the user's
// settings saved first, is measured beside them); and how soon the connection holder announces a
// core that was killed, against how soon the OS tells a parent of a killed child at all.
// Run it in a network namespace of its own, since the client's ports are fixed:
//   scripts/in-netns.sh build/bench/bench_xray
#include <csignal>
#include <cstring>

#include <benchmark/benchmark.h>

// GLib names a struct member `signals`, which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include "../tests/support/Await.h"
#include "RatioReporter.h"
#include "models/LocalPorts.h"
#include "platform/ProcessCommandRunner.h"
#include "platform/linux/LinuxCoreProcess.h"
#include "platform/linux/LinuxProxyService.h"
#include "providers/VpnProvider.h"
#include "services/IpInfoService.h"
#include "services/diversion/ProxySwitch.h"
#include "services/SettingsService.h"
#include "services/StorageService.h"
#include "services/core/xray/XrayConfigGenerator.h"
#include "support/ProxiedCore.h"
#include "utils/JsonFields.h"
#include "utils/TcpProbe.h"

using namespace std::chrono_literals;

namespace {
const QString userId = QStringLiteral("d3b5c2a4-1f5e-4c8b-9a7d-0e6f5a4b3c21");

struct Environment
{
    QTemporaryDir work;
    QProcess serverCore;
    quint16 serverPort = 0;
    ProcessCommandRunner runner;
    std::unique_ptr<LinuxProxyService> proxy;
    LinuxCoreProcess control;

    Environment()
    {
        qputenv("XDG_CONFIG_HOME", work.filePath("config").toUtf8());
        qputenv("GSETTINGS_BACKEND", "keyfile");
        qputenv("LOCALAPPDATA", work.path().toUtf8());
        proxy = std::make_unique<LinuxProxyService>(runner, "GNOME", true, QString());
        {
            QTcpServer probe;
            probe.listen(QHostAddress::LocalHost);
            serverPort = probe.serverPort();
        }
        const Json config = {
            {"inbounds", Json::array({{{"listen", "127.0.0.1"}, {"port", serverPort}, {"protocol", "vless"},
                                       {"settings", {{"clients", Json::array({{{"id", userId.toStdString()}}})},
                                                     {"decryption", "none"}}}}})},
            {"outbounds", Json::array({{{"protocol", "freedom"}}})},
        };
        QFile file(work.filePath("server.json"));
        file.open(QIODevice::WriteOnly);
        file.write(JsonFields::toIndentedText(config));
        file.close();
        serverCore.start("v2ray", {"-c", file.fileName()});
        serverCore.waitForStarted();
        while (!await(TcpProbe::canConnect("127.0.0.1", serverPort, 100ms)))
            ;
    }

    ~Environment()
    {
        serverCore.terminate();
        serverCore.waitForFinished();
    }

    ProxiedCore::Options options() const
    {
        ProxiedCore::Options o;
        o.coreRecordPath = work.filePath("record.json");
        o.proxyBackupPath = work.filePath("backup.json");
        return o;
    }

    ServerModel server() const
    {
        return ServerModel::fromVlessLink(QStringLiteral("vless://%1@127.0.0.1:%2?security=none").arg(userId).arg(serverPort));
    }
};

Environment *env = nullptr;

void connectUntilConnected(benchmark::State &state)
{
    ProxiedCore xray(*env->proxy, env->control, env->options());
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        if (!await(xray.connect(env->server(), {}, "1.1.1.1", SplitMode::vpnOnly)))
            state.SkipWithError("connect failed");
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        await(xray.disconnect());
    }
}
BENCHMARK(connectUntilConnected)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void disconnect(benchmark::State &state)
{
    ProxiedCore xray(*env->proxy, env->control, env->options());
    for (auto _ : state) {
        await(xray.connect(env->server(), {}, "1.1.1.1", SplitMode::vpnOnly));
        QElapsedTimer timer;
        timer.start();
        if (!await(xray.disconnect()))
            state.SkipWithError("disconnect failed");
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(disconnect)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The floor: the core itself, from start until its SOCKS port accepts (probed every 2 ms).
// The client's configuration written where a bare core can read it; its path.
QString bareCoreConfig()
{
    const Json config = XrayConfigGenerator::generateConfig(VlessConfig::fromServer(env->server()), {}, "1.1.1.1", SplitMode::vpnOnly);
    QFile file(env->work.filePath("client.json"));
    file.open(QIODevice::WriteOnly);
    file.write(JsonFields::toIndentedText(config));
    return file.fileName();
}

// Starts a core on `config` and waits until its SOCKS port accepts (probed every 2 ms).
void startBareCore(QProcess &core, const QString &config)
{
    core.start("v2ray", {"-c", config});
    while (!await(TcpProbe::canConnect("127.0.0.1", LocalPorts::socks, 100ms)))
        QThread::msleep(2);
}

void coreStartToPort(benchmark::State &state)
{
    const QString config = bareCoreConfig();
    for (auto _ : state) {
        QProcess core;
        QElapsedTimer timer;
        timer.start();
        startBareCore(core, config);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        core.terminate();
        core.waitForFinished();
    }
}
BENCHMARK(coreStartToPort)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// The other floor: the desktop proxy switched on as a connect does it.
void proxySwitchOn(benchmark::State &state)
{
    ProxySwitch proxySwitch(*env->proxy, env->control, env->work.filePath("backup.json"));
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        if (!await(proxySwitch.switchOn()))
            state.SkipWithError("the proxy could not be switched on");
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        await(proxySwitch.switchBack());
    }
}
BENCHMARK(proxySwitchOn)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// Switching back, the user's settings read back to confirm them before the copy goes.
void proxySwitchBack(benchmark::State &state)
{
    ProxySwitch proxySwitch(*env->proxy, env->control, env->work.filePath("backup.json"));
    for (auto _ : state) {
        await(proxySwitch.switchOn());
        QElapsedTimer timer;
        timer.start();
        if (!await(proxySwitch.switchBack()))
            state.SkipWithError("the user's settings were not confirmed back");
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(proxySwitchBack)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// What the confirmation adds: one read of the same settings.
void proxyReadBack(benchmark::State &state)
{
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        if (!await(env->proxy->saveState()))
            state.SkipWithError("the settings could not be read");
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(proxyReadBack)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// The floor of switching on: the seven keys written through GIO in one change, nothing read
// or saved first.
void bareGSettingsWrite(benchmark::State &state)
{
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        GSettings *root = g_settings_new("org.gnome.system.proxy");
        g_settings_delay(root);
        for (const char *child : {"http", "https", "socks"}) {
            GSettings *settings = g_settings_get_child(root, child);
            g_settings_set_string(settings, "host", "127.0.0.1");
            g_settings_set_int(settings, "port", std::strcmp(child, "socks") == 0 ? 10808 : 10809);
            g_object_unref(settings);
        }
        g_settings_set_string(root, "mode", "manual");
        g_settings_apply(root);
        g_settings_sync();
        g_object_unref(root);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        await(env->proxy->disableProxy());
    }
}
BENCHMARK(bareGSettingsWrite)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
// From SIGKILL of a running core until the connection holder says the tunnel is gone.
void coreDeathToNotice(benchmark::State &state)
{
    StorageService storage(std::make_unique<QSettings>(env->work.filePath("store/Vexlora.conf"), QSettings::IniFormat),
                           CredentialStore(QStringLiteral("VexloraBench")));
    SettingsService settings(storage);
    ProxiedCore xray(*env->proxy, env->control, env->options());
    VpnProvider holder(xray, settings, VpnProvider::Options{1000ms, 0ms});
    for (auto _ : state) {
        state.PauseTiming();
        if (!await(holder.connect(env->server()))) {
            state.SkipWithError("connect failed");
            break;
        }
        const qint64 pid = CoreRecord(env->options().coreRecordPath).read()->pid;
        bool lost = false;
        const auto connection = QObject::connect(&holder, &VpnProvider::connectionLost, [&] { lost = true; });
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        ::kill(pid_t(pid), SIGKILL);
        while (!lost)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        QObject::disconnect(connection);
        await(holder.disconnect());
    }
}
BENCHMARK(coreDeathToNotice)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The floor: the same core killed under a bare QProcess, until its finished() signal.
void processDeathNotice(benchmark::State &state)
{
    const QString config = bareCoreConfig();
    for (auto _ : state) {
        QProcess core;
        startBareCore(core, config);
        bool finished = false;
        QObject::connect(&core, &QProcess::finished, [&] { finished = true; });
        QElapsedTimer timer;
        timer.start();
        ::kill(pid_t(core.processId()), SIGKILL);
        while (!finished)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(processDeathNotice)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("vexlora.*=false"));
    Environment environment;
    env = &environment;
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter({{"connectUntilConnected", "coreStartToPort+bareGSettingsWrite"},
                            {"disconnect", "coreStartToPort"},
                            {"coreDeathToNotice", "processDeathNotice"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
