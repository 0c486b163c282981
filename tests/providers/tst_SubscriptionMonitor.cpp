/*
 * Checks how AuthProvider and SubscriptionMonitorService behave together when the service fails,
 * answers late or rejects a key, and what signing in and out does to monitoring, storage and the
 * connection. The fixture's fake service gives the answers and records the requests, so the cases
 * follow the monitor by counting them. Intervals are milliseconds long, which lets several checks
 * pass within one case. Each case gets new services, and cleanup() lets a running check finish
 * before it takes them apart.
 */
#include <QSignalSpy>
#include <QTest>

#include "providers/AuthProvider.h"
#include "providers/ConnectionHolder.h"
#include "providers/SubscriptionProvider.h"
#include "services/SubscriptionMonitorService.h"
#include "support/AccountFixture.h"

using namespace std::chrono_literals;

namespace {
// Stands in for the VPN connection: status and counter are plain fields that a case can read, and
// no core is started.
class FakeConnection : public ConnectionHolder
{
public:
    // Connected from the start, so a sign-out has something to end.
    VpnStatus current = VpnStatus::connected;
    int disconnects = 0; // disconnects that ended a connection
    VpnStatus status() const override { return current; }
    QCoro::Task<bool> disconnectWhenIdle() override
    {
        // Looks at the status before changing it: a first call takes the count from 0 to 1, and a
        // second one finds the connection down and leaves it at 1.
        disconnects += current == VpnStatus::disconnected ? 0 : 1;
        current = VpnStatus::disconnected;
        co_return true;
    }
};

} // namespace

// The account holders with short monitor intervals, against the fake service.
class TestSubscriptionMonitor : public QObject
{
    Q_OBJECT

    std::unique_ptr<AccountFixture> f;
    std::unique_ptr<SubscriptionMonitorService> monitor;
    std::unique_ptr<AuthProvider> provider;
    FakeConnection connection;
    // Unlike the services above, this one lives through all cases, so signals are counted with a
    // spy created inside the case.
    SubscriptionProvider subscription;

    // Counts requests made with the active key only; those of another user do not show up here.
    int subscriptionRequests() const
    {
        int count = 0;
        for (const auto &request : f->service.requests())
            count += request.key == AccountFixture::activeKey ? 1 : 0;
        return count;
    }

private slots:
    void init()
    {
        f = std::make_unique<AccountFixture>();
        // The first check comes after 50 ms, later ones 150 ms apart.
        monitor = std::make_unique<SubscriptionMonitorService>(*f->auth, 50ms, 150ms);
        // Brings the status back to connected and the count to 0 before the new provider sees it.
        connection = FakeConnection();
        provider = std::make_unique<AuthProvider>(*f->auth, f->storage, *monitor, connection, subscription);
        await(provider->initialized());
    }

    void cleanup()
    {
        // Stopping comes first so that no new check begins while the next line waits for the
        // running one. After that the objects go in reverse order of creation, since each uses
        // those made before it.
        monitor->stopMonitoring();
        QTRY_VERIFY_WITH_TIMEOUT(!monitor->isChecking(), 5000); // a check must not outlive the services
        provider.reset();
        monitor.reset();
        f.reset();
    }

    void unreachableServiceKeepsTheUserSignedIn()
    {
        QVERIFY(await(provider->login(AccountFixture::activeKey)));
        f->service.setAnswer(AccountFixture::activeKey, {503, {}, "text/plain", 0ms, false});
        const int before = subscriptionRequests();
        // Three further requests show that checks continue after failures, rather than that the
        // first failure has not been handled yet.
        QTRY_VERIFY_WITH_TIMEOUT(subscriptionRequests() >= before + 3, 5000);
        QVERIFY(provider->isAuthenticated());
        QVERIFY(monitor->isMonitoring());
        QVERIFY(await(f->storage.getShortUuid()).has_value());
    }

    void checkOfAnEarlierSessionChangesNothing()
    {
        QVERIFY(await(provider->login(AccountFixture::activeKey)));
        const QString nextKey = QStringLiteral("next-user-key-5678");
        f->service.setAccount(nextKey, FakeVexloraService::subscription(true, true, "ACTIVE", {AccountFixture::secondLink}));
        // The first user's check is under way when the user signs out; it answers "expired".
        f->service.setAnswer(AccountFixture::activeKey,
                             {200, QByteArray::fromStdString(FakeVexloraService::subscription(true, false, "EXPIRED", {}).dump()),
                              "application/json", 400ms, false});
        const int before = subscriptionRequests();
        // The sign-out must wait until the first user's check has reached the service; otherwise
        // there would be no late answer to ignore.
        QTRY_VERIFY_WITH_TIMEOUT(subscriptionRequests() > before, 5000);
        await(provider->logout());
        QVERIFY(await(provider->login(nextKey)));
        // Longer than the 400 ms delay of the "expired" answer, so it would have taken effect by
        // now.
        QTest::qWait(600);
        QVERIFY(provider->isAuthenticated());
        QCOMPARE(await(f->storage.getShortUuid()), nextKey);
        QCOMPARE(f->storage.getServers().first().region(), "Two");
        QVERIFY(monitor->isMonitoring());
    }

    void sameKeyDoesNotRestartMonitoring()
    {
        SubscriptionMonitorService slow(*f->auth, 50ms, 10s);
        // Signs in through the service, not the provider, so the fixture's own monitor stays idle
        // and adds no requests to the count.
        await(f->auth->login(AccountFixture::activeKey));
        const int before = subscriptionRequests();
        slow.startMonitoring(AccountFixture::activeKey, nullptr);
        slow.startMonitoring(AccountFixture::activeKey, nullptr);
        // Well past the first check at 50 ms and far from the next at 10 s, so a second request
        // could only come from a restart.
        QTest::qWait(300);
        QCOMPARE(subscriptionRequests(), before + 1); // one first check, not two
        slow.startMonitoring(QStringLiteral("other-key"), nullptr);
        // A different key restarts the wait, and its first check brings the second request. It is
        // counted because it still carries the signed-in key.
        QTRY_COMPARE_WITH_TIMEOUT(subscriptionRequests(), before + 2, 2000);
        slow.stopMonitoring();
        // cleanup() waits only for the fixture's monitor, so this local one has to finish here.
        QTRY_VERIFY_WITH_TIMEOUT(!slow.isChecking(), 5000);
    }

    void offlineStartWithAStoredKey()
    {
        await(f->auth->login(AccountFixture::activeKey));
        f->service.setAnswer(AccountFixture::activeKey, {503, {}, "text/plain", 0ms, false});
        // A second holder over the same storage plays the restarted program. The service answers
        // 503 by now, so the user name has to come from what the sign-in kept.
        AuthProvider restarted(*f->auth, f->storage, *monitor, connection, subscription);
        QVERIFY(restarted.isLoading());
        await(restarted.initialized());
        QVERIFY(!restarted.isLoading());
        QVERIFY(restarted.isAuthenticated());
        QCOMPARE(restarted.user()->username(), "demo-user");
        await(restarted.startMonitoringIfAuthenticated());
        QVERIFY(monitor->isMonitoring());
    }

    void logoutDisconnectsResetsAndSignsOut()
    {
        // The spaces and the line break around the key must not matter, as with a pasted key.
        QVERIFY(await(provider->login(QStringLiteral("  ") + AccountFixture::activeKey + "\n")));
        QCOMPARE(provider->user()->username(), "demo-user");
        // Both spies start after the sign-in, so they count the sign-out alone.
        QSignalSpy changes(provider.get(), &AuthProvider::changed);
        QSignalSpy reset(&subscription, &SubscriptionProvider::changed);
        await(provider->logout());
        QCOMPARE(changes.count(), 2); // loading on, loading off
        QCOMPARE(connection.disconnects, 1);
        QCOMPARE(reset.count(), 1);
        QVERIFY(!provider->user());
        QVERIFY(f->storage.getServers().isEmpty());
        QVERIFY(!provider->isAuthenticated());
        QVERIFY(!await(f->storage.getShortUuid()));
        QVERIFY(!monitor->isMonitoring());
    }

    void failedSignInShowsWhy()
    {
        QVERIFY(!await(provider->login(QStringLiteral("unknown-key"))));
        QCOMPARE(provider->authState().errorMessage, "Invalid access key");
        QVERIFY(!monitor->isMonitoring());
    }

    void disposedHolderNotifiesNobody()
    {
        QSignalSpy changes(provider.get(), &AuthProvider::changed);
        provider->dispose();
        // Disposing silences the signal only: the sign-in still succeeds and the state still
        // changes.
        QVERIFY(await(provider->login(AccountFixture::activeKey)));
        QVERIFY(provider->isAuthenticated());
        QCOMPARE(changes.count(), 0);
    }
};

QTEST_GUILESS_MAIN(TestSubscriptionMonitor)
#include "tst_SubscriptionMonitor.moc"
