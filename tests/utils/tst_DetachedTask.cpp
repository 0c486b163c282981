/*
 * Checks what becomes of a coroutine nobody awaits: an exception must reach both the log and the
 * callback, and success must reach neither. Both tasks suspend on a timer first, so the outcome
 * arrives through the event loop after start() has returned, and the tests poll for it.
 */
#include <QCoroTimer>
#include <QTemporaryDir>
#include <QTest>

#include "support/AppLog.h"
#include "utils/DetachedTask.h"

using namespace std::chrono_literals;

class TestDetachedTask : public QObject
{
    Q_OBJECT

    QTemporaryDir logFolder;

private slots:
    // Runs before the tests, so that log lines go to a temporary folder.
    void initTestCase() { qputenv("LOCALAPPDATA", logFolder.path().toUtf8()); }

    void failureAfterASuspensionIsLoggedAndReported()
    {
        QString reported;
        DetachedTask::start(
            []() -> QCoro::Task<> {
                co_await QCoro::sleepFor(10ms);
                throw std::runtime_error("the store cannot be opened");
            }(),
            QStringLiteral("Ошибка запуска приложения"), [&](const QString &error) { reported = error; });
        QTRY_COMPARE(reported, "the store cannot be opened");
        // Checked without polling: the line must already be logged once the callback's result is
        // seen.
        QVERIFY(appLog().contains("[ERROR] Ошибка запуска приложения: the store cannot be opened"));
    }

    void successReportsNothing()
    {
        // Both flags live in the test's frame, so the test must wait for the coroutine to finish
        // before it returns.
        bool reported = false;
        bool finished = false;
        // No captures: a coroutine lambda's captures die with the lambda, before it resumes.
        DetachedTask::start(
            [](bool *done) -> QCoro::Task<> {
                co_await QCoro::sleepFor(10ms);
                *done = true;
            }(&finished),
            QStringLiteral("start"), [&](const QString &) { reported = true; });
        QTRY_VERIFY(finished);
        QVERIFY(!reported);
    }
};

QTEST_GUILESS_MAIN(TestDetachedTask)
#include "tst_DetachedTask.moc"
