/*
 * Runs the fake service as a separate process, reads its address from the first line it prints,
 * then queries it through ApiService with one known and one unknown key.
 */
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include "models/ApiException.h"
#include "services/ApiService.h"
#include "support/Await.h"

// The fake service as the demo runs it: its own program with the sample accounts.
class TestFakeServiceProgram : public QObject
{
    Q_OBJECT

private slots:
    void answersASignInFromTheRealClient()
    {
        QProcess program;
        program.start(QStringLiteral(VEXLORA_FAKE_SERVICE),
                      {"--accounts", QStringLiteral(VEXLORA_SOURCE_DIR "/tools/fake_service/sample-accounts.json")});
        QVERIFY(program.waitForReadyRead(10000));
        const QString banner = QString::fromUtf8(program.readLine());
        const auto match = QRegularExpression("listening on (http://127\\.0\\.0\\.1:\\d+)").match(banner);
        QVERIFY2(match.hasMatch(), qPrintable(banner));

        ApiService api([] { return std::nullopt; }, {QUrl(match.captured(1)), std::chrono::seconds(5)});
        const SubscriptionResponse response = await(api.getSubscription(QStringLiteral("demo-active-key")));
        QVERIFY(response.isFound() && response.user().isActive());
        QCOMPARE(response.getServers().size(), 2);
        QCOMPARE(response.getServers()[0].region(), "Demo Frankfurt");

        // QFAIL is reached only if nothing was thrown; an ApiException with a code other than 404
        // fails too.
        try {
            await(api.getSubscription(QStringLiteral("no-such-key")));
            QFAIL("an unknown key was accepted");
        } catch (const ApiException &e) {
            QCOMPARE(e.code(), 404);
        }
        // A check that fails earlier returns before this, leaving QProcess's destructor to kill
        // the program.
        program.terminate();
        QVERIFY(program.waitForFinished());
    }
};

QTEST_GUILESS_MAIN(TestFakeServiceProgram)
#include "tst_FakeServiceProgram.moc"
