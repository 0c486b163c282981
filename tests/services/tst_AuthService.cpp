/*
 * Runs sign-in, the check at start, refresh and sign-out through AuthService against a fake
 * subscription service, and compares what the calls return with what storage holds afterwards.
 * Tests script the service's answer first, make the call, then read the key, the user and the
 * servers back. Refresh tests sign in under the fixture's own answer before they replace it,
 * because a refresh needs a stored key. A refused or failed call is judged by what it leaves in
 * storage as much as by its message.
 */
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include "support/AccountFixture.h"
#include "support/AppLog.h"

using namespace std::chrono_literals;

// Lets AuthStatus travel through the test table: stateAtStart_data() declares a column of it and
// stateAtStart() fetches it back.
Q_DECLARE_METATYPE(AuthStatus)

class TestAuthService : public QObject
{
    Q_OBJECT

    std::unique_ptr<AccountFixture> f;

private slots:
    // Qt Test calls this before each test function and again before each data row, so every row
    // starts with its own fixture and the service's default answers.
    void init() { f = std::make_unique<AccountFixture>(); }
    // Destroys the old fixture before the next init() builds one. The assignment in init() alone
    // would construct the new fixture while the old one was still alive.
    void cleanup() { f.reset(); }

    void signInStoresKeyUserAndServers()
    {
        const AuthState state = await(f->auth->login(AccountFixture::activeKey));
        // Compares the whole state in one go: status, key, attempts, error message and failure, so
        // a successful sign-in that left an error behind would show here.
        QCOMPARE(state, (AuthState{AuthStatus::authenticated, AccountFixture::activeKey, 0, std::nullopt, std::nullopt}));
        QCOMPARE(await(f->storage.getShortUuid()), AccountFixture::activeKey);
        QCOMPARE(f->storage.getUserData()->username(), "demo-user");
        const QList<ServerModel> servers = f->storage.getServers();
        QCOMPARE(servers.size(), 2);
        QCOMPARE(servers[0].region(), "One");
    }

    void failedSignInsNeverLockOut()
    {
        // The expected state has 0 attempts in every round, so a counter that grew with each
        // failure would already break the second one.
        for (int attempt = 0; attempt < 4; ++attempt) {
            const AuthState state = await(f->auth->login(QStringLiteral("short")));
            QCOMPARE(state, (AuthState{AuthStatus::unauthenticated, std::nullopt, 0, QStringLiteral("Invalid access key"),
                                       AuthFailure{AuthFailure::Kind::invalidKey, {}}}));
        }
        QCOMPARE(f->service.requests().size(), 4); // every attempt asked the service
        QCOMPARE(f->service.requests().last().key, "short");
    }

    // Three of the four rows answer with status 200, so the refusal has to be read from the body.
    // The "[]" row is valid JSON but not an object, and counts as unreadable.
    void signInFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::newRow("not found in the body") << 200 << QByteArray("{\"isFound\":false}") << "Invalid access key";
        QTest::newRow("inactive") << 200
                                  << QByteArray::fromStdString(FakeVexloraService::subscription(true, false, "EXPIRED", {}).dump())
                                  << "Subscription is not active";
        QTest::newRow("service down") << 503 << QByteArray() << "Server error";
        QTest::newRow("unreadable answer") << 200 << QByteArray("[]") << "Ошибка парсинга ответа сервера";
    }

    void signInFailures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        // The last two values are the delay before the answer and whether the service stays
        // silent.
        f->service.setAnswer(AccountFixture::activeKey, {status, body, "application/json", 0ms, false});
        const AuthState state = await(f->auth->login(AccountFixture::activeKey));
        QCOMPARE(state.status, AuthStatus::unauthenticated);
        QCOMPARE(state.errorMessage, message);
        QVERIFY(state.failure && state.failure->message() == message); // the same, as a code for the screens
        // A refused sign-in must leave none of the three pieces behind: no key, no user, no
        // servers.
        QVERIFY(!await(f->storage.getShortUuid()));
        QVERIFY(!f->storage.getUserData());
        QVERIFY(f->storage.getServers().isEmpty());
    }

    void storeFailureIsAConnectionErrorAndForgetsTheKey()
    {
        // The service still accepts this key, so the sign-in gets as far as storing and fails
        // there. The key must then be gone, or the next start would find a half-finished sign-in.
        f->breakSettingsFile();
        const AuthState state = await(f->auth->login(AccountFixture::activeKey));
        QCOMPARE(state.errorMessage, "Connection error");
        QVERIFY(!await(f->storage.getShortUuid()));
        QCOMPARE(await(f->auth->getAuthState()).status, AuthStatus::unauthenticated);
    }

    void refreshThatReturnsAfterSignOutStoresNothing()
    {
        await(f->auth->login(AccountFixture::activeKey));
        // Set after the sign-in, which would otherwise take this answer itself. The 300 ms delay
        // keeps the refresh waiting while logout() runs, and the answer is a valid active
        // subscription, so a late write would be visible in storage.
        f->service.setAnswer(AccountFixture::activeKey,
                             {200, QByteArray::fromStdString(FakeVexloraService::subscription(true, true, "ACTIVE", {AccountFixture::firstLink}).dump()),
                              "application/json", 300ms, false});
        // Starts as true so that the later check passes only if the coroutine really wrote false.
        bool refreshed = true;
        bool done = false;
        // No captures: a coroutine lambda's captures die with the lambda, before it resumes.
        auto refreshing = [](AuthService *auth, bool *refreshed, bool *done) -> QCoro::Task<> {
            const auto response = co_await auth->refreshSubscription();
            *refreshed = response.has_value();
            *done = true;
        }(f->auth.get(), &refreshed, &done);
        // A QCoro task starts running when it is called, so the refresh is already under way at
        // this point.
        await(f->auth->logout());
        // Storage is checked only once the refresh has ended; before that, empty storage would
        // prove nothing.
        QTRY_VERIFY_WITH_TIMEOUT(done, 5000);
        QVERIFY(!refreshed);
        QVERIFY(!f->storage.getUserData());
        QVERIFY(f->storage.getServers().isEmpty());
    }

    // The rows separate "the service could not say" from "the service said no". A 503 or 404 keeps
    // the key and counts as signed in, while a 200 whose body reports an inactive or unknown
    // subscription removes the key.
    void stateAtStart_data()
    {
        QTest::addColumn<bool>("storedKey");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<AuthStatus>("expected");
        QTest::addColumn<bool>("keyKept");
        const QByteArray inactive = QByteArray::fromStdString(FakeVexloraService::subscription(true, false, "EXPIRED", {}).dump());
        const QByteArray active = QByteArray::fromStdString(FakeVexloraService::subscription(true, true, "ACTIVE", {}).dump());
        // The service would answer "active" here, so the unauthenticated result comes from the
        // missing key alone.
        QTest::newRow("no key") << false << 200 << active << AuthStatus::unauthenticated << false;
        QTest::newRow("active") << true << 200 << active << AuthStatus::authenticated << true;
        QTest::newRow("service down: offline") << true << 503 << QByteArray() << AuthStatus::authenticated << true;
        QTest::newRow("404: still offline") << true << 404 << QByteArray() << AuthStatus::authenticated << true;
        QTest::newRow("inactive: signed out") << true << 200 << inactive << AuthStatus::unauthenticated << false;
        QTest::newRow("not found in the body: signed out") << true << 200 << QByteArray("{\"isFound\":false}")
                                                           << AuthStatus::unauthenticated << false;
    }

    void stateAtStart()
    {
        QFETCH(bool, storedKey);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(AuthStatus, expected);
        QFETCH(bool, keyKept);
        // Signs in under the default answer before the row's answer is installed. In the other
        // order the 503 row could never store a key.
        if (storedKey)
            await(f->auth->login(AccountFixture::activeKey));
        f->service.setAnswer(AccountFixture::activeKey, {status, body, "application/json", 0ms, false});
        const auto serversBefore = f->storage.getServers();

        const AuthState state = await(f->auth->getAuthState());
        QCOMPARE(state.status, expected);
        QCOMPARE(state.attempts, 0);
        QCOMPARE(await(f->storage.getShortUuid()).has_value(), keyKept);
        // In the "active" row the answer lists no servers, so finding the earlier list unchanged
        // shows that the check did not write the answer to storage.
        if (keyKept) {
            QCOMPARE(state.shortUuid, AccountFixture::activeKey);
            QCOMPARE(f->storage.getServers(), serversBefore); // the check stores nothing new
        } else if (storedKey) {
            // Both signed-out rows end with this message, also the one with isFound false, which
            // login() reports as "Invalid access key".
            QCOMPARE(state.errorMessage, "Subscription is not active");
            QVERIFY(f->storage.getServers().isEmpty());
        }
    }

    void attemptsLeftByAnOlderInstallationAreShown()
    {
        // Written straight into the key-value store, since a failed sign-in leaves the count at 0
        // and could not produce a 3.
        f->storage.keyValueStore().setValue(StorageService::keyLoginAttempts, 3);
        QCOMPARE(await(f->auth->getAuthState()).attempts, 3);
    }

    void refreshWithoutKeyAsksNothing()
    {
        QVERIFY(!await(f->auth->refreshSubscription()));
        QVERIFY(f->service.requests().isEmpty());
    }

    void favouritesAndLatencySurviveARefresh()
    {
        await(f->auth->login(AccountFixture::activeKey));
        QList<ServerModel> servers = f->storage.getServers();
        // Marks the second server as favourite and gives it a ping of 42, then saves the list. The
        // refresh has to carry both over from storage onto the servers it receives.
        servers[1] = servers[1].copyWith(true);
        servers[1].setPing(42);
        await(f->storage.saveServers(servers));

        const auto refreshed = await(f->auth->refreshSubscription());
        QVERIFY(refreshed && refreshed->isFound());
        const QList<ServerModel> stored = f->storage.getServers();
        QCOMPARE(stored.size(), 2);
        QVERIFY(!stored[0].is_favorite());
        QVERIFY(stored[1].is_favorite());
        QCOMPARE(stored[1].ping(), 42);

        // A server that left the subscription takes its mark with it.
        f->service.setAccount(AccountFixture::activeKey,
                              FakeVexloraService::subscription(true, true, "ACTIVE", {AccountFixture::firstLink}));
        // The new answer lists only the first server, so the list shrinks from 2 to 1 although the
        // one that leaves was a favourite.
        await(f->auth->refreshSubscription());
        QCOMPARE(f->storage.getServers().size(), 1);
    }

    // A key the service no longer knows (in the body or as a 404) is said, and what is
    // stored stays: the servers may still carry traffic, and home must not go empty.
    void refreshOfAKeyNoLongerKnownKeepsWhatIsStored_data()
    {
        QTest::addColumn<bool>("asNotFound");
        QTest::newRow("isFound false") << false;
        QTest::newRow("404") << true;
    }
    void refreshOfAKeyNoLongerKnownKeepsWhatIsStored()
    {
        QFETCH(bool, asNotFound);
        await(f->auth->login(AccountFixture::activeKey));
        const qsizetype stored = f->storage.getServers().size();
        // Without this the later size comparison could pass as 0 == 0.
        QVERIFY(stored > 0);
        // Both spies are created after the sign-in, so they count only what the refresh emits.
        QSignalSpy rejected(f->auth.get(), &AuthService::keyRejected);
        QSignalSpy accepted(f->auth.get(), &AuthService::keyAccepted);
        if (asNotFound)
            f->service.setAnswer(AccountFixture::activeKey, {404, {}, "application/json", 0ms, false});
        else
            f->service.setAccount(AccountFixture::activeKey, FakeVexloraService::Json{{"isFound", false}});
        QVERIFY(!await(f->auth->refreshSubscription()));
        QCOMPARE(rejected.count(), 1);
        QCOMPARE(f->storage.getServers().size(), stored);
        QVERIFY(f->storage.getUserData()->userStatus() != "UNKNOWN");
        QCOMPARE(accepted.count(), 0);
    }

    void aFailedRefreshStoresNothing()
    {
        await(f->auth->login(AccountFixture::activeKey));
        f->service.setAnswer(AccountFixture::activeKey, {503, {}, "text/plain", 0ms, false});
        QVERIFY(!await(f->auth->refreshSubscription()));
        QVERIFY(!f->storage.getServers().isEmpty());
    }

    void logoutKeepsSettings()
    {
        await(f->auth->login(AccountFixture::activeKey));
        // The setting is saved between sign-in and sign-out, so logout() is the only step left
        // that could clear it.
        await(f->storage.saveSettings(AppSettings().copyWith({.autoConnect = true})));
        await(f->auth->logout());
        QVERIFY(!await(f->storage.getShortUuid()));
        QVERIFY(!f->storage.getUserData());
        QVERIFY(f->storage.getSettings().autoConnect());
    }

    // The keyring refuses the key (locked, and its unlock prompt cannot be answered: as a
    // cancelled prompt): the sign-in says so, logs it, and is not completed with the key
    // kept only in memory. Last: the keyring stays locked for this run.
    void aRefusedKeyringIsSaid()
    {
        // Locked by the desktop's own tool (the test's process keeps no bus of its own).
        QProcess lock;
        // With --print-reply the tool waits for the answer, so the lock is in force before the
        // sign-in starts and a refusal shows as a non-zero exit code.
        lock.start(QStringLiteral("dbus-send"),
                   {"--session", "--print-reply", "--dest=org.freedesktop.secrets", "/org/freedesktop/secrets",
                    "org.freedesktop.Secret.Service.Lock", "array:objpath:/org/freedesktop/secrets/aliases/default"});
        QVERIFY(lock.waitForFinished(10000));
        QVERIFY2(lock.exitCode() == 0, lock.readAllStandardError().constData());
        const AuthState state = await(f->auth->login(AccountFixture::activeKey));
        QCOMPARE(state.status, AuthStatus::unauthenticated);
        QVERIFY(state.failure);
        QCOMPARE(state.failure->userText(), "Не удалось сохранить ключ: хранилище паролей недоступно");
        // The log has to name the reason without containing the key itself.
        QVERIFY(appLog().contains("Sign-in: the access key could not be stored: credential store error"));
        QVERIFY(!appLog().contains(AccountFixture::activeKey));
        QVERIFY(!f->storage.getUserData());
    }
};


// Creates a QCoreApplication, which gives the asynchronous calls an event loop without needing a
// display.
QTEST_GUILESS_MAIN(TestAuthService)
#include "tst_AuthService.moc"
