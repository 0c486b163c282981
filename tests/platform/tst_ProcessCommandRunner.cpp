/*
 * Runs real programs and connects to a real local socket. A command that ends with a non-zero code
 * still gives a result, while one that cannot start or overruns its limit throws CommandError.
 */
#include <QTcpServer>
#include <QTest>

#include "platform/ProcessCommandRunner.h"
#include "support/Await.h"
#include "utils/TcpProbe.h"

using namespace std::chrono_literals;

// The two small I/O helpers under everything else: commands and TCP probes.
class TestProcessCommandRunner : public QObject
{
    Q_OBJECT

private slots:
    void capturesExitCodeAndOutput()
    {
        ProcessCommandRunner runner;
        // The é takes two bytes in UTF-8, so this checks the decoding too, and the two streams
        // must stay apart.
        const CommandResult result = await(runner.run("sh", {"-c", "printf 'out é'; printf err >&2; exit 3"}));
        QCOMPARE(result.exitCode, 3);
        QCOMPARE(result.standardOutput, QStringLiteral("out é"));
        QCOMPARE(result.standardError, "err");
    }

    void argumentsAreNeverInterpretedByAShell()
    {
        ProcessCommandRunner runner;
        // A shell would expand or split this text; printf must receive it as one literal argument.
        const CommandResult result = await(runner.run("printf", {"%s", "$(id); `id` | x"}));
        QCOMPARE(result.standardOutput, "$(id); `id` | x");
    }

    void missingProgramFailsAtOnce()
    {
        ProcessCommandRunner runner(60s); // a wait for the time-out would fail the test's own limit
        QVERIFY_THROWS_EXCEPTION(CommandError, await(runner.run("vexlora-no-such-program", {})));
    }

    void hangingCommandIsKilledAtTheTimeOut()
    {
        ProcessCommandRunner runner(200ms);
        QVERIFY_THROWS_EXCEPTION(CommandError, await(runner.run("sleep", {"30"})));
    }

    void probeTellsOpenFromRefused()
    {
        QTcpServer server;
        // Without a port given, the system picks a free one.
        QVERIFY(server.listen(QHostAddress::LocalHost));
        QVERIFY(await(TcpProbe::canConnect("127.0.0.1", server.serverPort(), 2s)));
        // Read before close(), since a server that no longer listens reports port 0.
        const quint16 port = server.serverPort();
        server.close();
        QVERIFY(!await(TcpProbe::canConnect("127.0.0.1", port, 60s))); // refused: no waiting
    }
};

QTEST_GUILESS_MAIN(TestProcessCommandRunner)
#include "tst_ProcessCommandRunner.moc"
