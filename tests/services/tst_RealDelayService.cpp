#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include "fake_service/FakeVexloraService.h"
#include "platform/ProcessCommandRunner.h"
#include "platform/linux/LinuxProxyService.h"
#include "support/ProxiedCore.h"
#include "platform/linux/LinuxCoreProcess.h"
#include "models/LocalPorts.h"
#include "services/RealDelayService.h"
#include "support/Await.h"
#include "support/FreePort.h"
#include "support/RawListener.h"
#include "support/ServerCore.h"
#include "utils/TcpProbe.h"

using namespace std::chrono_literals;

namespace {
const QString goodId = QStringLiteral("6f1c2d3e-4a5b-4c6d-8e7f-9a0b1c2d3e4f");
const QString wrongId = QStringLiteral("0badc0de-0000-4000-8000-000000000001");

// How many measuring cores (a core started with a configuration of ours) of this test run
// now: in its own network namespace only (the test runs in one of its own), never another
// program's on the same machine.
int measuringCores()
{
    QProcess pgrep;
    pgrep.start(QStringLiteral("pgrep"), {QStringLiteral("--ns"), QString::number(QCoreApplication::applicationPid()),
                                          QStringLiteral("--nslist"), QStringLiteral("net"), QStringLiteral("-f"),
                                          QStringLiteral("xray_probe_")});
    pgrep.waitForFinished();
    return int(pgrep.readAllStandardOutput().trimmed().split('\n').count()) - (pgrep.exitCode() == 0 ? 0 : 1);
}
} // namespace

// Real cores on loopback: Debian's v2ray as the measuring core (found where the client
// looks) and as the VLESS server; the connectivity address is the fake service's.
class TestRealDelayService : public QObject
{
    Q_OBJECT

    QTemporaryDir work;
    std::unique_ptr<ServerCore> server;
    FakeVexloraService stub;
    LinuxCoreProcess control;

    ServerModel serverAt(const QString &id, const QString &userId, quint16 port, const QString &extra = {}) const
    {
        return ServerModel::fromVlessLink(
            QStringLiteral("vless://%1@127.0.0.1:%2?security=none&type=tcp%3#%4").arg(userId).arg(port).arg(extra, id));
    }

    std::unique_ptr<RealDelayService> service(const QUrl &url)
    {
        RealDelayService::Options options;
        options.url = url;
        options.connectTimeout = 1500ms;
        options.totalTimeout = 3000ms;
        return std::make_unique<RealDelayService>(control, options);
    }

    static QHash<QString, RealDelay> measureAll(RealDelayService &delays, const QList<ServerModel> &servers)
    {
        QHash<QString, RealDelay> found;
        QObject::connect(&delays, &RealDelayService::measured,
                         [&found](const QString &id, const RealDelay &delay) { found.insert(id, delay); });
        await(delays.measure(servers));
        return found;
    }

    QUrl stubUrl() const { return QUrl(stub.baseUrl().toString() + QStringLiteral("/generate_204")); }

private slots:
    void initTestCase()
    {
        QVERIFY(prepareCoreEnvironment(work.path()));
        server = std::make_unique<ServerCore>(work.path(), QStringList{goodId});
        QVERIFY(server->start());
        QVERIFY(stub.listen());
        stub.setConnectivityAnswer({204, {}, "text/plain", 0ms, false});
    }

    // One batch, one core: each server's outcome is its own. The wrong user id's port
    // answers TCP as fast as the good one (the quick figure cannot tell them apart); its
    // tunnel carries nothing.
    void oneBatchTellsEveryServerApart()
    {
        RawListener silent(16);
        const quint16 port = server->port();
        const QList<ServerModel> servers{
            serverAt("works", goodId, port),
            serverAt("wrong id", wrongId, port),
            serverAt("closed port", goodId, unusedLocalPort()),
            serverAt("silent", goodId, silent.port),
            // The measuring core cannot take this one (v2ray has no XHTTP): the batch is
            // split until it stands alone, and the others are measured all the same.
            ServerModel::fromVlessLink(QStringLiteral("vless://%1@127.0.0.1:%2?security=none&type=xhttp&path=x#refused")
                                           .arg(QStringLiteral("5e6f7a8b-1c2d-4e3f-9a4b-5c6d7e8f9a0b"))
                                           .arg(port)),
        };
        QVERIFY(await(TcpProbe::canConnect("127.0.0.1", port, 1000ms)));
        auto delays = service(stubUrl());
        const QHash<QString, RealDelay> found = measureAll(*delays, servers);
        QCOMPARE(found.size(), servers.size());
        const auto outcome = [&](const QString &region) {
            for (const ServerModel &listed : servers)
                if (listed.region() == region)
                    return found.value(listed.id());
            return RealDelay();
        };
        QVERIFY(outcome("works").works());
        QVERIFY(outcome("works").milliseconds > 0);
        QVERIFY(outcome("works").measuredAt.isValid());
        for (const char *failing : {"wrong id", "closed port", "silent"}) {
            QVERIFY2(!outcome(failing).works(), failing);
            QVERIFY2(!outcome(failing).reason.isEmpty(), failing);
        }
        QCOMPARE(outcome("silent").outcome, RealDelay::Outcome::noAnswer);
        QCOMPARE(outcome("refused").outcome, RealDelay::Outcome::coreRefused);
        QTRY_VERIFY(server->accessLog().contains("accepted tcp:127.0.0.1:" + QByteArray::number(stub.baseUrl().port())));
        QTRY_COMPARE(measuringCores(), 0);
        QVERIFY(!delays->isRunning());
        QCOMPARE(delays->done(), int(servers.size()));
    }

    // The core's troubles are not the servers': a core that does not listen in time gets
    // one more start with twice the time, then the batch is "Ядро не запустилось" and no
    // server is marked; while the network itself does not work, failures record nothing.
    void notTheServersFault()
    {
        QTemporaryDir bin;
        const QString starts = bin.filePath("starts");
        const QString slowCore = bin.filePath("slow-core");
        {
            QFile script(slowCore);
            QVERIFY(script.open(QIODevice::WriteOnly));
            script.write(QStringLiteral("#!/bin/sh\necho started >> '%1'\nexec sleep 30\n").arg(starts).toUtf8());
        }
        QFile::setPermissions(slowCore, QFile::permissions(slowCore) | QFileDevice::ExeOwner);
        RealDelayService::Options options;
        options.url = stubUrl();
        options.executableCandidates = {slowCore};
        options.startBudget = 300ms;
        RealDelayService slow(control, options);
        const QList<ServerModel> servers{serverAt("a", goodId, server->port()), serverAt("b", goodId, server->port()),
                                         serverAt("c", goodId, server->port()), serverAt("d", goodId, server->port())};
        const QHash<QString, RealDelay> none = measureAll(slow, servers);
        QVERIFY(none.isEmpty());
        QCOMPARE(slow.coreFailure(), "Ядро не запустилось");
        QCOMPARE(slow.done(), int(servers.size()));
        QFile started(starts);
        QVERIFY(started.open(QIODevice::ReadOnly));
        QCOMPARE(started.readAll().count("started"), 2); // one retry, never a split
        QTRY_COMPARE(measuringCores(), 0);

        // No network at all: the connectivity address does not answer, directly either.
        auto offline = service(QUrl(QStringLiteral("http://127.0.0.1:%1/generate_204").arg(unusedLocalPort())));
        QVERIFY(measureAll(*offline, {serverAt("a", goodId, server->port())}).isEmpty());
        QCOMPARE(offline->done(), 1);
        QVERIFY(offline->coreFailure().isEmpty());
    }

    // A slow path shows in the figure: the warm request waits for the answer too.
    void slowPathShowsInTheFigure()
    {
        FakeVexloraService slow;
        QVERIFY(slow.listen());
        slow.setConnectivityAnswer({204, {}, "text/plain", 600ms, false});
        auto delays = service(QUrl(slow.baseUrl().toString() + QStringLiteral("/generate_204")));
        const ServerModel target = serverAt("slow", goodId, server->port());
        const RealDelay delay = measureAll(*delays, {target}).value(target.id());
        QVERIFY(delay.works());
        QVERIFY2(delay.milliseconds >= 600, qPrintable(QString::number(delay.milliseconds)));
    }

    // Cancelled mid-way: the core is gone at once, no figure comes later; a second call
    // while one runs joins it.
    void cancelEndsTheCoreAndTheFigures()
    {
        RawListener silent(16);
        QList<ServerModel> servers;
        for (int i = 0; i < 4; ++i)
            servers << serverAt(QStringLiteral("silent %1").arg(i), goodId, silent.port);
        auto delays = service(stubUrl());
        QSignalSpy measured(delays.get(), &RealDelayService::measured);
        QSignalSpy finished(delays.get(), &RealDelayService::finished);
        bool firstDone = false, joinedDone = false;
        // Named: a coroutine lambda's captures live in the lambda, which must outlive it.
        const auto measureThen = [&](bool &done) -> QCoro::Task<> {
            co_await delays->measure(servers);
            done = true;
        };
        auto first = measureThen(firstDone);
        auto joined = measureThen(joinedDone);
        QTRY_VERIFY(measuringCores() > 0);
        delays->cancel();
        QCOMPARE(finished.size(), 1);
        QTRY_COMPARE(measuringCores(), 0);
        QTRY_VERIFY(firstDone && joinedDone);
        QTest::qWait(3500); // past every request's deadline
        QCOMPARE(measured.size(), 0);
    }

    // Measuring while connected leaves the connection alone: its core, its ports and the
    // system proxy as they were.
    void whileConnectedTheConnectionIsUntouched()
    {
        ProcessCommandRunner runner;
        LinuxProxyService proxy(runner, QStringLiteral("GNOME"), true, QString());
        ProxiedCore::Options options;
        options.coreRecordPath = work.filePath("record/core.json");
        options.proxyBackupPath = work.filePath("record/proxy.json");
        ProxiedCore xray(proxy, control, options);
        QVERIFY(await(xray.connect(serverAt("connection", goodId, server->port()), {}, "1.1.1.1", SplitMode::vpnOnly)));
        const auto settings = [&runner] {
            return await(runner.run("gsettings", {"list-recursively", "org.gnome.system.proxy"})).standardOutput;
        };
        const QString before = settings();
        QVERIFY(before.contains("10809"));

        auto delays = service(stubUrl());
        const ServerModel target = serverAt("measured", goodId, server->port());
        QVERIFY(measureAll(*delays, {target}).value(target.id()).works());

        QCOMPARE(xray.status(), VpnStatus::connected);
        QCOMPARE(settings(), before);
        for (const quint16 port : LocalPorts::all)
            QVERIFY(await(TcpProbe::canConnect("127.0.0.1", port, 1000ms)));
        QVERIFY(await(xray.disconnect()));
    }

    // The client killed outright while it measures: its measuring core dies with it.
    void aKilledClientsMeasuringCoreDiesWithIt()
    {
        RawListener silent(16);
        QProcess client;
        client.start(QCoreApplication::applicationFilePath(),
                     {"--measure", QString::number(silent.port), stubUrl().toString()});
        QVERIFY(client.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(measuringCores() > 0, 20000);
        ::kill(pid_t(client.processId()), SIGKILL);
        QVERIFY(client.waitForFinished());
        QTRY_COMPARE_WITH_TIMEOUT(measuringCores(), 0, 10000);
    }
};

// A client measuring a silent server (port, connectivity address) until it is killed.
int measureUntilKilled(quint16 port, const QUrl &url)
{
    LinuxCoreProcess control;
    RealDelayService::Options options;
    options.url = url;
    options.connectTimeout = 60000ms;
    options.totalTimeout = 60000ms;
    RealDelayService delays(control, options);
    await(delays.measure({ServerModel::fromVlessLink(
        QStringLiteral("vless://%1@127.0.0.1:%2?security=none&type=tcp#silent").arg(goodId).arg(port))}));
    return 0;
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() == 4 && arguments[1] == u"--measure")
        return measureUntilKilled(quint16(arguments[2].toUInt()), QUrl(arguments[3]));
    TestRealDelayService test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_RealDelayService.moc"
