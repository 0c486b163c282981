// A stand-in for the client process in crash and signal tests: connects the supervisor
// to the server of the link given, prints "connected" (or "failed: <error>"), and on
// SIGTERM, SIGINT or SIGHUP takes the client's exit path (disconnect, then end), printing
// "stopped". Usage: xray_probe <vless link> <core record path> <proxy backup path>
#include <cstdio>

#include <QCoreApplication>

#include "PlatformImpl.h"
#include "platform/ProcessCommandRunner.h"
#include "support/ProxiedCore.h"
#include "support/Await.h"

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 4)
        return 2;
    TerminationRequestsImpl termination;
    QObject::connect(&termination, &TerminationRequests::requested, &app, &QCoreApplication::quit);
    if (!termination.install())
        return 2;

    ProcessCommandRunner runner;
    LinuxProxyService proxy(runner, QStringLiteral("GNOME"), true, QString());
    CoreProcessImpl control;
    ProxiedCore::Options options;
    options.coreRecordPath = QString::fromLocal8Bit(argv[2]);
    options.proxyBackupPath = QString::fromLocal8Bit(argv[3]);
    ProxiedCore xray(proxy, control, options);
    await(xray.recoverAfterCrash());
    const bool connected = await(xray.connect(ServerModel::fromVlessLink(QString::fromLocal8Bit(argv[1])), {},
                                              QStringLiteral("1.1.1.1"), SplitMode::vpnOnly));
    if (!connected) {
        std::printf("failed: %s\n", qPrintable(xray.lastError().value_or(QString())));
        std::fflush(stdout);
        await(xray.disconnect());
        return 1;
    }
    std::printf("connected\n");
    std::fflush(stdout);
    app.exec();
    await(xray.disconnect());
    termination.exitPathFinished();
    std::printf("stopped\n");
    std::fflush(stdout);
    return 0;
}
