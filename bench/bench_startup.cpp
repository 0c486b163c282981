// The client program as a person starts it, against a bare Qt Widgets window started the
// same way in the same run:
//   - cold start: from starting the process until its first window is painted, and until
//     the signed-in main screen is painted (after the update check and the sign-in check
//     against the local service);
//   - idle memory: the resident set a few seconds after that, signed in with 500 servers
//     listed, against the bare window's after the same wait.
// Both programs carry the same probe (bench/probe), loaded as a Qt generic plugin, which
// reports its frames and memory on stdout.
//
// Needs a display, the Secret Service and a network of its own, and the client built for
// the demo stack (scripts/build-demo.sh); scripts/bench.sh runs it as
//   in-netns.sh with-keyring.sh xvfb-run bench_startup CLIENT FAKE_SERVICE [RUNS [SERVERS [FOLDER]]]
// FOLDER keeps the client's folders (its log among them) for a look afterwards.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include "../tests/support/Await.h"
#include "RatioReporter.h"
#include "services/ApiService.h"
#include "services/AuthService.h"
#include "services/StorageService.h"
#include "utils/JsonFields.h"

namespace {
constexpr quint16 servicePort = 18080; // the demo build's service address
int serverCount = 500;
constexpr int idleMs = 5000;
const QString key = QStringLiteral("bench-startup-key");

struct Run
{
    double windowMs = 0;
    double screenMs = 0;
    double rssMb = 0;
    int widgets = 0;
    int counted = 0;
};

QByteArray accounts()
{
    Json links = Json::array();
    // Nothing listens on these ports: every server measures as down, quickly.
    for (int i = 0; i < serverCount; ++i)
        links.push_back("vless://0f6a1b2c-3d4e-5f60-7182-93a4b5c6d7e8@127.0.0.1:" + std::to_string(20000 + i) +
                        "?security=none&type=tcp#%F0%9F%87%A9%F0%9F%87%AA%20Server%20" + std::to_string(i + 1));
    const Json user = {{"shortUuid", key.toStdString()}, {"daysLeft", 30},     {"username", "bench"},
                       {"expiresAt", "2030-01-01T00:00:00.000Z"},            {"isActive", true},
                       {"userStatus", "ACTIVE"}};
    const Json doc = {
        {"accounts", {{key.toStdString(), {{"body", {{"isFound", true}, {"user", user}, {"links", links}}}}}}},
        {"updates", {{"body", {{"need_update", false}, {"force_update", false}}}}}};
    return JsonFields::toIndentedText(doc);
}

bool portOpen(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    return socket.waitForConnected(200);
}

// Starts `program` with the probe and reads its lines until the idle report.
std::optional<Run> measure(const QString &program, const QString &screenClass, const QString &countClass)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"),
                       QStringLiteral("vexloraprobe:screen=%1;idle=%2;count=%3;smaps=%4")
                           .arg(screenClass)
                           .arg(idleMs)
                           .arg(countClass, qEnvironmentVariable("VEXLORA_BENCH_SMAPS")));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    Run run;
    QElapsedTimer clock;
    clock.start();
    process.start(program, {});
    bool idle = false;
    while (!idle && process.waitForReadyRead(30'000)) {
        while (process.canReadLine()) {
            const QByteArray line = process.readLine().trimmed();
            const double ms = double(clock.nsecsElapsed()) / 1e6;
            if (line == "window")
                run.windowMs = ms;
            else if (line == "screen")
                run.screenMs = ms;
            else if (line.startsWith("idle ")) {
                const QList<QByteArray> parts = line.split(' ');
                run.rssMb = parts.value(1).toDouble() / 1024.0;
                run.widgets = parts.value(2).toInt();
                run.counted = parts.value(3).toInt();
                idle = true;
            }
        }
    }
    // The client's own way out (it stops whatever it started); the bare window just ends.
    process.terminate();
    if (!process.waitForFinished(15'000))
        process.kill();
    if (!idle) {
        std::fprintf(stderr, "%s gave no idle report\n", qPrintable(program));
        return std::nullopt;
    }
    return run;
}

double fastest(const std::vector<Run> &list, double Run::*field)
{
    double best = list.front().*field;
    for (const Run &run : list)
        best = std::min(best, run.*field);
    return best;
}

double median(const std::vector<Run> &list, double Run::*field)
{
    std::vector<double> values;
    for (const Run &run : list)
        values.push_back(run.*field);
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}
} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_startup CLIENT FAKE_SERVICE [RUNS [SERVERS [FOLDER]]]\n");
        return 2;
    }
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 7;
    serverCount = argc > 4 ? std::max(0, std::atoi(argv[4])) : 500;
    QTemporaryDir work(argc > 5 ? QString::fromLocal8Bit(argv[5]) : QDir::tempPath() + QStringLiteral("/bench-startup-XXXXXX"));
    work.setAutoRemove(argc <= 5);
    // The client's folders, shared by the sign-in below and every client run.
    qputenv("LOCALAPPDATA", work.filePath("local").toUtf8());
    qputenv("TMPDIR", work.filePath("tmp").toUtf8());
    qputenv("GSETTINGS_BACKEND", "keyfile");
    qputenv("QT_PLUGIN_PATH", QByteArray(VEXLORA_PROBE_PLUGINS));
    qputenv("QT_QPA_PLATFORM", "xcb");
    QDir().mkpath(work.filePath("local"));
    QDir().mkpath(work.filePath("tmp"));

    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Vexlora"));
    QCoreApplication::setApplicationName(QStringLiteral("Vexlora"));
    QLoggingCategory::setFilterRules(QStringLiteral("vexlora.*=false"));
    const QString client = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    const QString fakeService = QString::fromLocal8Bit(argv[2]);

    QFile accountsFile(work.filePath("accounts.json"));
    accountsFile.open(QIODevice::WriteOnly);
    accountsFile.write(accounts());
    accountsFile.close();
    QProcess service;
    service.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    service.setStandardOutputFile(QProcess::nullDevice());
    service.start(fakeService, {QStringLiteral("--port"), QString::number(servicePort), QStringLiteral("--accounts"),
                                accountsFile.fileName()});
    for (int i = 0; i < 100 && !portOpen(servicePort); ++i)
        QThread::msleep(50);

    // Signed in once, as the access key screen does it: every client run starts signed in.
    StorageService *storage = await(StorageService::initialize());
    {
        ApiService api([] { return std::optional<QString>(QStringLiteral("bench-device")); },
                       ApiService::Options{QUrl(QStringLiteral("http://127.0.0.1:%1").arg(servicePort)), std::chrono::seconds(10)});
        AuthService auth(api, *storage);
        if (await(auth.login(key)).status != AuthStatus::authenticated) {
            std::fprintf(stderr, "could not sign in at the local service\n");
            return 1;
        }
    }

    std::vector<Run> bare;
    std::vector<Run> clients;
    std::vector<Run> darkClients; // the same client with the dark look stored
    const auto storeTheme = [storage](const char *theme) {
        await(storage->saveSettings(storage->getSettings().copyWith({.theme = QString::fromLatin1(theme)})));
    };
    // Alternating, so that all meet the same machine.
    for (int i = 0; i < runs; ++i) {
        const auto baseline = measure(QStringLiteral(VEXLORA_BARE_WINDOW), QStringLiteral("QWidget"), QStringLiteral("QWidget"));
        storeTheme("light");
        const auto measured = measure(client, QStringLiteral("MainNavigator"), QStringLiteral("ClickableFrame"));
        storeTheme("dark");
        const auto dark = measure(client, QStringLiteral("MainNavigator"), QStringLiteral("ClickableFrame"));
        storeTheme("system");
        if (!baseline || !measured || !dark)
            return 1;
        bare.push_back(*baseline);
        clients.push_back(*measured);
        darkClients.push_back(*dark);
        std::printf("run %d: bare window %.1f ms, %.1f MB; client window %.1f ms, main screen %.1f ms, %.1f MB, "
                    "%d widgets, %d rows and cards\n",
                    i + 1, baseline->screenMs, baseline->rssMb, measured->windowMs, measured->screenMs, measured->rssMb,
                    measured->widgets, measured->counted);
    }
    std::printf("\nfastest of %d starts (ms), median resident set after %d s idle (MB):\n", runs, idleMs / 1000);
    printRatio("first window painted", fastest(clients, &Run::windowMs), "bare window painted", fastest(bare, &Run::screenMs));
    printRatio("signed-in screen painted", fastest(clients, &Run::screenMs), "bare window painted",
               fastest(bare, &Run::screenMs));
    printRatio("first window painted, dark", fastest(darkClients, &Run::windowMs), "first window painted, light",
               fastest(clients, &Run::windowMs));
    printRatio("signed-in screen, dark", fastest(darkClients, &Run::screenMs), "signed-in screen, light",
               fastest(clients, &Run::screenMs));
    printRatio("idle RSS, " + std::to_string(serverCount) + " servers", median(clients, &Run::rssMb), "bare window idle RSS", median(bare, &Run::rssMb));
    service.terminate();
    service.waitForFinished();
    return 0;
}
