/*
 * Checks an awaitable that waits for a signal, a time-out or the end of the sender, whichever
 * comes first. A small coroutine awaits it once and writes the outcome into a Record that the test
 * owns. The tests look for three things: the right result, a single resumption, and a resumption
 * that happens outside the emit call.
 */
#include <thread>

#include <QCoroTask>
#include <QTest>

#include "utils/SignalWait.h"

using namespace std::chrono_literals;

class Announcer : public QObject
{
    Q_OBJECT

signals:
    void said(int word);
};

struct Record
{
    // A counter and not a flag, so that a second resumption would show.
    int resumed = 0;
    bool result = false;
    bool insideEmission = false;
};

namespace {

// True while say() is inside its emit. The coroutine copies it on resuming, which reveals whether
// it was resumed from within the signal.
bool emitting = false;

// Stores the outcome through the pointer, so the Record must outlive the wait.
QCoro::Task<> waitOnce(Announcer *sender, std::chrono::milliseconds timeout, Record *record)
{
    const bool emitted = co_await SignalWait(sender, &Announcer::said, timeout);
    ++record->resumed;
    record->result = emitted;
    record->insideEmission = emitting;
}

void say(Announcer &announcer)
{
    emitting = true;
    emit announcer.said(1);
    emitting = false;
}

} // namespace

class TestSignalWait : public QObject
{
    Q_OBJECT

private slots:
    void endsOnTheFirstOfEmissionTimeOutAndTheSendersEnd_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::addColumn<bool>("expected");
        QTest::newRow("emission") << "emit" << true;
        QTest::newRow("time-out") << "wait" << false;
        QTest::newRow("sender destroyed") << "destroy" << false;
    }

    void endsOnTheFirstOfEmissionTimeOutAndTheSendersEnd()
    {
        QFETCH(QString, ending);
        QFETCH(bool, expected);
        auto *announcer = new Announcer;
        Record record;
        // The 10 s limit keeps the time-out from ending the other two cases, which are polled for
        // 2 s at most.
        auto task = waitOnce(announcer, ending == "wait" ? 20ms : 10s, &record);
        QTest::qWait(5);
        QCOMPARE(record.resumed, 0);
        if (ending == "emit")
            say(*announcer);
        if (ending == "destroy")
            delete announcer;
        QTRY_COMPARE_WITH_TIMEOUT(record.resumed, 1, 2000);
        QCOMPARE(record.result, expected);
        QVERIFY(!record.insideEmission);
        // Longer than the 20 ms time-out, to give a late second resumption the chance to appear.
        QTest::qWait(40);
        QCOMPARE(record.resumed, 1);
        if (ending != "destroy")
            delete announcer;
    }

    // The time-out is due and the signal comes in the same turn of the event loop: one
    // resumption, and nothing of the wait runs afterwards (the sanitizer build watches).
    void anEmissionAndADueTimeOutResumeOnce()
    {
        // Repeated because the outcome could depend on the order in which due events are handled.
        for (int round = 0; round < 50; ++round) {
            Announcer announcer;
            Record record;
            auto task = waitOnce(&announcer, 1ms, &record);
            // Blocks the thread without running the event loop, so the 1 ms timer is overdue but
            // not yet handled when the signal is emitted.
            std::this_thread::sleep_for(3ms);
            say(announcer);
            QTRY_COMPARE(record.resumed, 1);
            QVERIFY(record.result);
            QVERIFY(!record.insideEmission);
            // The wait is over, so another emission must not resume the coroutine.
            say(announcer);
            QTest::qWait(2);
            QCOMPARE(record.resumed, 1);
        }
    }

    void aMissingSenderEndsAtOnce()
    {
        Record record;
        auto task = waitOnce(nullptr, 10s, &record);
        // Checked without running the event loop: a null sender must finish the wait within the
        // call itself.
        QCOMPARE(record.resumed, 1);
        QVERIFY(!record.result);
    }
};

QTEST_GUILESS_MAIN(TestSignalWait)
#include "tst_SignalWait.moc"
