#include <thread>
#include <vector>

#include <QSignalSpy>
#include <QTest>

#include "platform/windows/WindowsSystemEvents.h"

// Network changes on Windows. The IP Helper's notifications arrive on system threads, in
// bursts; Wine (which runs this test here) accepts the requests for them and never calls
// back, so the test plays the system's threads itself.
class TestWindowsSystemEvents : public QObject
{
    Q_OBJECT

private slots:
    void aBurstFromSystemThreadsIsAnnouncedOnceOnTheEventLoop()
    {
        WindowsSystemEvents events;
        QVERIFY(events.install());
        QSignalSpy changed(&events, &SystemEvents::networkChanged);
        std::vector<std::thread> system;
        for (int thread = 0; thread < 4; ++thread) {
            system.emplace_back([&events] {
                for (int change = 0; change < 5; ++change)
                    events.noteIpChange();
            });
        }
        for (std::thread &each : system)
            each.join();
        QCOMPARE(changed.count(), 0); // nothing is announced from the system's threads
        QVERIFY(changed.wait(5000));
        QTest::qWait(1500);
        QCOMPARE(changed.count(), 1);

        events.noteIpChange(); // a later change is a change of its own
        QVERIFY(changed.wait(5000));
        QCOMPARE(changed.count(), 2);
    }
};

QTEST_GUILESS_MAIN(TestWindowsSystemEvents)
#include "tst_WindowsSystemEvents.moc"
