#include <cstdio>

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "platform/windows/WinInetProxy.h"
#include "platform/windows/WindowsCoreProcess.h"
#include <windows.h>
#include <tlhelp32.h>

#include "services/core/CoreRecord.h"
#include "services/RealDelayService.h"
#include "support/ProxiedCore.h"
#include "support/Await.h"
#include "support/WinInetLan.h"

using namespace WinInetLan;

namespace {
const LanOptions usersOwn{PROXY_TYPE_DIRECT | PROXY_TYPE_PROXY | PROXY_TYPE_AUTO_PROXY_URL,
                          "proxy.corp.example:8080", "*.corp.example;<local>", "http://wpad.corp.example/proxy.pac"};

ProxiedCore::Options optionsIn(const QString &folder)
{
    ProxiedCore::Options options;
    options.executableCandidates = {VEXLORA_STAND_IN_CORE};
    options.startBudget = std::chrono::milliseconds(30000); // Wine on a busy machine
    options.coreRecordPath = folder + "/xray_core.json";
    options.proxyBackupPath = folder + "/proxy_backup.json";
    return options;
}

ServerModel server()
{
    return ServerModel::fromVlessLink("vless://6f1c2a4e-8d3b-4c7a-9e21-5b0d7f3a8c19@127.0.0.1:443?security=none#Stand-in");
}

// The client, in a process of its own: connects, names its core, and runs until killed.
int runClient(const QString &folder)
{
    WinInetProxy proxy;
    WindowsCoreProcess control;
    ProxiedCore xray(proxy, control, optionsIn(folder));
    if (!await(xray.connect(server(), {}, "1.1.1.1", SplitMode::vpnOnly)))
        return 2;
    std::printf("core %lld\n", CoreRecord(optionsIn(folder).coreRecordPath).read().value_or(CoreRecord::Entry{}).pid);
    std::fflush(stdout);
    QEventLoop().exec();
    return 0;
}
// The client measuring one server through a core of its own, in a process of its own,
// until killed (the stand-in never opens the measuring inbound, so the wait goes on).
int runMeasurement()
{
    WindowsCoreProcess control;
    RealDelayService::Options options;
    options.executableCandidates = {VEXLORA_STAND_IN_CORE};
    options.startBudget = std::chrono::milliseconds(120000);
    RealDelayService delays(control, options);
    std::printf("measuring\n");
    std::fflush(stdout);
    await(delays.measure({server()}));
    return 0;
}

// The child processes of `parent`.
QList<DWORD> childrenOf(DWORD parent)
{
    QList<DWORD> children;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
        if (entry.th32ParentProcessID == parent)
            children << entry.th32ProcessID;
    CloseHandle(snapshot);
    return children;
}
} // namespace

class TestWindowsCoreJob : public QObject
{
    Q_OBJECT

    KeptLan usersOwnSettings;

private slots:
    void init() { QVERIFY(writeLan(usersOwn)); }

    // Killed outright (TerminateProcess: no exit path runs), the client takes its core with
    // it through the job, and its next start puts the user's proxy back.
    void aKilledClientsCoreEndsWithItAndTheNextStartPutsTheProxyBack()
    {
        QTemporaryDir work;
        const LanOptions before = readLan();
        QProcess client;
        client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        client.start(QCoreApplication::applicationFilePath(), {"--client", work.path()});
        QVERIFY(client.waitForStarted());
        QByteArray line; // after the client's own log lines
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                while (client.canReadLine() && !line.startsWith("core "))
                    line = client.readLine().trimmed();
                return line.startsWith("core ") || client.state() == QProcess::NotRunning;
            }(),
            90000); // past the client's own start budget, Wine's start included
        QVERIFY2(line.startsWith("core "), line.constData());
        const DWORD corePid = line.mid(5).toULong();
        QVERIFY(corePid != 0);
        HANDLE core = OpenProcess(SYNCHRONIZE, FALSE, corePid);
        QVERIFY(core);
        QVERIFY2(readLan().server.contains("127.0.0.1:10809"), qPrintable(readLan().server));

        client.kill();
        QVERIFY(client.waitForFinished());
        const DWORD ended = WaitForSingleObject(core, 10000);
        CloseHandle(core);
        QCOMPARE(ended, DWORD(WAIT_OBJECT_0));

        WinInetProxy proxy;
        WindowsCoreProcess control;
        ProxiedCore nextStart(proxy, control, optionsIn(work.path()));
        await(nextStart.recoverAfterCrash());
        QCOMPARE(readLan(), before);
        QVERIFY(!QFile::exists(optionsIn(work.path()).proxyBackupPath));
    }

    // A measuring core is the client's child in its job, as the connection's is: killed
    // outright (no exit path runs), the client takes it along.
    void aKilledClientsMeasuringCoreEndsWithIt()
    {
        QProcess client;
        client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        client.start(QCoreApplication::applicationFilePath(), {"--measure"});
        QVERIFY(client.waitForStarted());
        const DWORD clientPid = DWORD(client.processId());
        QTRY_VERIFY_WITH_TIMEOUT(!childrenOf(clientPid).isEmpty(), 90000);
        const DWORD corePid = childrenOf(clientPid).first();
        HANDLE core = OpenProcess(SYNCHRONIZE, FALSE, corePid);
        QVERIFY(core);
        QCOMPARE(WaitForSingleObject(core, 0), DWORD(WAIT_TIMEOUT)); // it runs

        client.kill();
        QVERIFY(client.waitForFinished());
        const DWORD ended = WaitForSingleObject(core, 10000);
        CloseHandle(core);
        QCOMPARE(ended, DWORD(WAIT_OBJECT_0));
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--client") == 0)
        return runClient(QString::fromLocal8Bit(argv[2]));
    if (argc == 2 && qstrcmp(argv[1], "--measure") == 0)
        return runMeasurement();
    TestWindowsCoreJob test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_WindowsCoreJob.moc"
