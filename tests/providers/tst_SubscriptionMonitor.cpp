#include <QSignalSpy>
#include <QTest>

#include "providers/AuthProvider.h"
#include "providers/ConnectionHolder.h"
#include "providers/ScreenContext.h"
#include "providers/SubscriptionProvider.h"
#include "services/SubscriptionMonitorService.h"
#include "support/AccountFixture.h"

using namespace std::chrono_literals;

namespace {
class FakeConnection : public ConnectionHolder
{
public:
    VpnStatus current = VpnStatus::connected;
    int disconnects = 0; // disconnects that ended a connection
    VpnStatus status() const override { return current; }
    QCoro::Task<bool> disconnectWhenIdle() override
    {
        disconnects += current == VpnStatus::disconnected ? 0 : 1;
        current = VpnStatus::disconnected;
        co_return true;
    }
};

class FakeScreen : public ScreenContext
{
public:
    bool shown = true;
    FakeConnection *connection = nullptr;
    SubscriptionProvider *subscription = nullptr;
    QStringList notices;
    QStringList routes;

    bool isShown() const override { return shown; }
    ConnectionHolder *connectionHolder() override { return connection; }
    SubscriptionProvider *subscriptionProvider() override { return subscription; }
    void showNotice(const QString &text, const QString &color, std::chrono::milliseconds duration) override
    {
        notices << QStringLiteral("%1|%2|%3").arg(text, color).arg(duration.count());
    }
    void openRoute(const QString &route) override { routes << route; }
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
    SubscriptionProvider subscription;
    std::shared_ptr<FakeScreen> screen;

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
        monitor = std::make_unique<SubscriptionMonitorService>(*f->auth, 50ms, 150ms);
        provider = std::make_unique<AuthProvider>(*f->auth, f->storage, *monitor);
        await(provider->initialized());
        connection = FakeConnection();
        screen = std::make_shared<FakeScreen>();
        screen->connection = &connection;
        screen->subscription = &subscription;
    }

    void cleanup()
    {
        monitor->stopMonitoring();
        QTRY_VERIFY_WITH_TIMEOUT(!monitor->isChecking(), 5000); // a check must not outlive the services
        provider.reset();
        monitor.reset();
        f.reset();
    }

    void expiryWhileConnectedDisconnectsAndSignsOut()
    {
        QVERIFY(await(provider->login(QStringLiteral("  ") + AccountFixture::activeKey + "\n", screen)));
        QVERIFY(provider->isAuthenticated());
        QCOMPARE(provider->user()->username(), "demo-user");
        QVERIFY(monitor->isMonitoring());
        QSignalSpy reset(&subscription, &SubscriptionProvider::changed);

        f->setActive(true, QStringLiteral("expired")); // any letter case
        QTRY_COMPARE_WITH_TIMEOUT(screen->routes, QStringList{"/auth"}, 5000);
        QCOMPARE(connection.disconnects, 1);
        QCOMPARE(screen->notices, QStringList{SubscriptionMonitorService::expiredNotice + "|#F44336|5000"});
        QCOMPARE(provider->authState(), AuthState::unauthenticatedState());
        QVERIFY(!provider->user());
        QVERIFY(!await(f->storage.getShortUuid()));
        QVERIFY(f->storage.getServers().isEmpty());
        QVERIFY(!monitor->isMonitoring());
        QCOMPARE(reset.count(), 1);
    }

    void inactiveWhileDisconnectedOnlySignsOut()
    {
        connection.current = VpnStatus::disconnected;
        QVERIFY(await(provider->login(AccountFixture::activeKey, screen)));
        f->setActive(false, QStringLiteral("ACTIVE"));
        QTRY_COMPARE_WITH_TIMEOUT(screen->routes, QStringList{"/auth"}, 5000);
        QCOMPARE(connection.disconnects, 0);
    }

    void unreachableServiceKeepsTheUserSignedIn()
    {
        QVERIFY(await(provider->login(AccountFixture::activeKey, screen)));
        f->service.setAnswer(AccountFixture::activeKey, {503, {}, "text/plain", 0ms, false});
        const int before = subscriptionRequests();
        QTRY_VERIFY_WITH_TIMEOUT(subscriptionRequests() >= before + 3, 5000);
        QVERIFY(provider->isAuthenticated());
        QVERIFY(monitor->isMonitoring());
        QVERIFY(screen->routes.isEmpty());
        QVERIFY(await(f->storage.getShortUuid()).has_value());
    }

    void checkOfAnEarlierSessionChangesNothing()
    {
        QVERIFY(await(provider->login(AccountFixture::activeKey, screen)));
        const QString nextKey = QStringLiteral("next-user-key-5678");
        f->service.setAccount(nextKey, FakeVexloraService::subscription(true, true, "ACTIVE", {AccountFixture::secondLink}));
        // The first user's check is under way when the user signs out; it answers "expired".
        f->service.setAnswer(AccountFixture::activeKey,
                             {200, QByteArray::fromStdString(FakeVexloraService::subscription(true, false, "EXPIRED", {}).dump()),
                              "application/json", 400ms, false});
        const int before = subscriptionRequests();
        QTRY_VERIFY_WITH_TIMEOUT(subscriptionRequests() > before, 5000);
        await(provider->logout(screen));
        QVERIFY(await(provider->login(nextKey, screen)));
        QTest::qWait(600);
        QVERIFY(provider->isAuthenticated());
        QCOMPARE(await(f->storage.getShortUuid()), nextKey);
        QCOMPARE(f->storage.getServers().first().region(), "Two");
        QVERIFY(screen->routes.isEmpty());
        QVERIFY(monitor->isMonitoring());
    }

    void sameKeyDoesNotRestartMonitoring()
    {
        SubscriptionMonitorService slow(*f->auth, 50ms, 10s);
        await(f->auth->login(AccountFixture::activeKey));
        const int before = subscriptionRequests();
        slow.startMonitoring(AccountFixture::activeKey, nullptr);
        slow.startMonitoring(AccountFixture::activeKey, nullptr);
        QTest::qWait(300);
        QCOMPARE(subscriptionRequests(), before + 1); // one first check, not two
        slow.startMonitoring(QStringLiteral("other-key"), nullptr);
        QTRY_COMPARE_WITH_TIMEOUT(subscriptionRequests(), before + 2, 2000);
        slow.stopMonitoring();
        QTRY_VERIFY_WITH_TIMEOUT(!slow.isChecking(), 5000);
    }

    void goneScreenOnlyStopsTheMonitor()
    {
        QVERIFY(await(provider->login(AccountFixture::activeKey, screen)));
        screen->shown = false;
        f->setActive(false);
        QTRY_VERIFY_WITH_TIMEOUT(!monitor->isMonitoring(), 5000);
        QTest::qWait(100);
        QVERIFY(screen->notices.isEmpty() && screen->routes.isEmpty());
        QVERIFY(provider->isAuthenticated());
    }

    void offlineStartWithAStoredKey()
    {
        await(f->auth->login(AccountFixture::activeKey));
        f->service.setAnswer(AccountFixture::activeKey, {503, {}, "text/plain", 0ms, false});
        AuthProvider restarted(*f->auth, f->storage, *monitor);
        QVERIFY(restarted.isLoading());
        await(restarted.initialized());
        QVERIFY(!restarted.isLoading());
        QVERIFY(restarted.isAuthenticated());
        QCOMPARE(restarted.user()->username(), "demo-user");
        await(restarted.startMonitoringIfAuthenticated(screen));
        QVERIFY(monitor->isMonitoring());
    }

    void logoutWithoutAConnectionHolderStillSignsOut()
    {
        QVERIFY(await(provider->login(AccountFixture::activeKey, screen)));
        auto bare = std::make_shared<FakeScreen>();
        QSignalSpy changes(provider.get(), &AuthProvider::changed);
        await(provider->logout(bare));
        QCOMPARE(changes.count(), 2); // loading on, loading off
        QVERIFY(!provider->isAuthenticated());
        QVERIFY(!await(f->storage.getShortUuid()));
        QVERIFY(!monitor->isMonitoring());
    }

    void failedSignInShowsWhy()
    {
        QVERIFY(!await(provider->login(QStringLiteral("unknown-key"), screen)));
        QCOMPARE(provider->authState().errorMessage, "Invalid access key");
        QVERIFY(!monitor->isMonitoring());
    }

    void disposedHolderNotifiesNobody()
    {
        QSignalSpy changes(provider.get(), &AuthProvider::changed);
        provider->dispose();
        QVERIFY(await(provider->login(AccountFixture::activeKey, screen)));
        QVERIFY(provider->isAuthenticated());
        QCOMPARE(changes.count(), 0);
    }
};

QTEST_GUILESS_MAIN(TestSubscriptionMonitor)
#include "tst_SubscriptionMonitor.moc"
