/*
 * Runs StartupSequence with steps that only record their names, and checks their order, the
 * outcome and how a failure leaves the sequence. steps() builds the callbacks, which append to the
 * shared order list, and init() empties that list before each test. The asynchronous steps record
 * after a short sleep, so a step started too early would show up in the wrong place. A separate
 * test sends messages through FrameworkErrorHook and compares what comes out at the handler below
 * it.
 */
#include <QCoroTimer>
#include <QTest>

#include "services/StartupSequence.h"
#include "support/Await.h"
#include "utils/FrameworkErrorHook.h"
#include "utils/LogCategories.h"

using namespace std::chrono_literals;

class TestStartupSequence : public QObject
{
    Q_OBJECT

    QStringList order;

    // Every step records itself; the awaited ones finish a little later.
    StartupSequence::Steps steps(UpdateCheckResult update)
    {
        // Makes an awaited step. The inner lambda captures nothing and takes its values as
        // parameters, because a coroutine keeps copies of its parameters in its frame, while
        // captures stay in the lambda object and could be gone when the sleep ends.
        const auto later = [this](QString name) {
            return [this, name]() -> QCoro::Task<> {
                return [](QStringList *log, QString step) -> QCoro::Task<> {
                    co_await QCoro::sleepFor(10ms);
                    *log << step;
                }(&order, name);
            };
        };
        StartupSequence::Steps s;
        s.cleanupOrphanedCore = later("cleanup");
        s.initDeviceId = later("device id");
        s.showWindow = [this] { order << "window"; };
        s.installErrorHooks = [this] { order << "hooks"; };
        // Same pattern as later(), but the task also carries the prepared result back to the
        // sequence.
        s.checkForUpdate = [this, update]() -> QCoro::Task<UpdateCheckResult> {
            return [](QStringList *log, UpdateCheckResult result) -> QCoro::Task<UpdateCheckResult> {
                co_await QCoro::sleepFor(10ms);
                *log << "update check";
                co_return result;
            }(&order, update);
        };
        // Records the version as well, which shows that the info from the update check is handed
        // on.
        s.runForceUpdateApp = [this](UpdateInfo info) { order << "force update " + info.latestVersion; };
        s.openStorage = later("storage");
        s.buildServices = [this] { order << "services"; };
        s.runRoot = [this] { order << "root"; };
        return s;
    }

private slots:
    void init() { order.clear(); }

    void runsTheStepsInOrder_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("withInfo");
        QTest::addColumn<bool>("forced");
        QTest::newRow("no update") << int(UpdateStatus::noUpdate) << false << false;
        QTest::newRow("soft update") << int(UpdateStatus::softUpdate) << true << false;
        // A forced update without info has nothing to show, so the normal start is expected.
        QTest::newRow("force without info") << int(UpdateStatus::forceUpdate) << false << false;
        QTest::newRow("force") << int(UpdateStatus::forceUpdate) << true << true;
    }
    void runsTheStepsInOrder()
    {
        QFETCH(int, status);
        QFETCH(bool, withInfo);
        QFETCH(bool, forced);
        UpdateInfo info;
        info.latestVersion = "2.0";
        UpdateCheckResult update{UpdateStatus(status), withInfo ? std::optional(info) : std::nullopt};
        const StartupSequence::Outcome outcome = await(StartupSequence::run(steps(update)));
        // These five steps come first whatever the update check answers; the outcome only decides
        // what follows.
        const QStringList head{"cleanup", "device id", "window", "hooks", "update check"};
        if (forced) {
            QCOMPARE(outcome, StartupSequence::Outcome::forceUpdate);
            // The list ends here: with a forced update neither storage nor services are opened.
            QCOMPARE(order, head + QStringList({"force update 2.0"}));
        } else {
            QCOMPARE(outcome, StartupSequence::Outcome::root);
            QCOMPARE(order, head + QStringList({"storage", "services", "root"}));
        }
    }

    void frameworkErrorsAreLoggedAndTheCachingNoiseDropped()
    {
        // Static because the message handler is a plain function pointer and its lambda cannot
        // capture a local list.
        static QStringList seen;
        seen.clear();
        // Installed before the hook, so that it receives what the hook lets through.
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &context, const QString &message) {
            seen << QString::fromLatin1(context.category) + ": " + message;
        });
        // Switched on explicitly, so that logging rules cannot hide the lines expected below.
        const_cast<QLoggingCategory &>(lcUi()).setEnabled(QtCriticalMsg, true);
        FrameworkErrorHook::install();
        QLoggingCategory framework("qt.widgets.test");
        qCCritical(framework) << "painter not active";
        qWarning("QNetworkReplyImpl: backend error: caching was enabled after some bytes had been written");
        qCritical("QNetworkReplyImpl: backend error: caching was enabled after some bytes had been written");
        qDebug("setCachingEnabled:  85  bytesDownloaded");
        qCCritical(lcUi) << "ours";
        // Five messages give three lines: the framework error appears as it was and again under
        // vexlora.ui, the three caching messages vanish, and the application's own error is not
        // repeated.
        QCOMPARE(seen, (QStringList{"qt.widgets.test: painter not active", "vexlora.ui: framework error: painter not active",
                                    "vexlora.ui: ours"}));
    }

    void aFailureAfterTheWindowIsRaisedAgain()
    {
        StartupSequence::Steps s = steps({});
        s.openStorage = []() -> QCoro::Task<> {
            return []() -> QCoro::Task<> {
                // Suspends before throwing, so the exception has to travel through the awaited
                // task and not out of the call itself.
                co_await QCoro::sleepFor(1ms);
                throw std::runtime_error("keyring locked");
            }();
        };
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, await(StartupSequence::run(s)));
        // Nothing after the failed storage step has run.
        QCOMPARE(order, (QStringList{"cleanup", "device id", "window", "hooks", "update check"}));
    }
};

QTEST_MAIN(TestStartupSequence)
#include "tst_StartupSequence.moc"
