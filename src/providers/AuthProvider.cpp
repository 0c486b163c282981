/*
 * Holds the sign-in state shown to the rest of the client and runs the sign-in, sign-out and
 * start-up sequences as coroutines. Each sequence awaits the services, updates the state and
 * announces it through notify(), while signals from the account service change the user record and
 * the rejected-key flag in between. Since the object can be destroyed during an await, a QPointer
 * taken beforehand is checked before members are touched again.
 */
#include "providers/AuthProvider.h"

#include <utility>

#include <QCoroSignal>
#include <QPointer>

#include "providers/ConnectionHolder.h"
#include "providers/SubscriptionProvider.h"
#include "services/AuthService.h"
#include "services/StorageService.h"
#include "services/SubscriptionMonitorService.h"
#include "utils/LogCategories.h"

AuthProvider::AuthProvider(AuthService &auth, StorageService &storage, SubscriptionMonitorService &monitor,
                           ConnectionHolder &connection, SubscriptionProvider &subscription, QObject *parent)
    : QObject(parent)
    , _auth(auth)
    , _storage(storage)
    , _monitor(monitor)
    , _connection(connection)
    , _subscription(subscription)
{
    // login() does not set `_user` itself: the record comes through this signal.
    connect(&_auth, &AuthService::userStored, this, [this](const UserModel &user) {
        _user = user;
        notify();
    });
    connect(&_auth, &AuthService::keyRejected, this, [this] {
        // Repeated rejections of the same key announce nothing new, and one that arrives after
        // sign-out is dropped.
        if (_keyRejected || !isAuthenticated())
            return;
        _keyRejected = true;
        notify();
    });
    connect(&_auth, &AuthService::keyAccepted, this, [this] {
        if (!std::exchange(_keyRejected, false))
            return;
        notify();
    });
    // QCoro tasks start at once: the body runs inside the constructor up to its first suspension,
    // so it must come after the members and connections are set up.
    _initializeAuth(); // runs on without being waited for
}

void AuthProvider::notify()
{
    if (!_disposed)
        emit changed();
}

void AuthProvider::setLoading(bool loading)
{
    _isLoading = loading;
    notify();
}

QCoro::Task<> AuthProvider::_initializeAuth()
{
    setLoading(true);
    const QPointer<AuthProvider> self(this);
    // If the call below throws, this default state is what gets stored, and start-up still
    // completes.
    AuthState state;
    try {
        state = co_await _auth.getAuthState();
    } catch (const std::exception &e) {
        qCWarning(lcAuth) << "Error initializing auth:" << e.what();
    }
    if (!self)
        co_return;
    _authState = state;
    if (_authState.status == AuthStatus::authenticated)
        _user = _storage.getUserData();
    // Set before setLoading(false), whose changed() wakes those waiting in initialized(): in the
    // other order they would find the flag still false and wait for another signal.
    _initialized = true;
    setLoading(false);
}

QCoro::Task<> AuthProvider::initialized()
{
    // changed() fires for other reasons too, so the flag is checked again after each one.
    while (!_initialized)
        co_await qCoro(this, &AuthProvider::changed);
}

QCoro::Task<bool> AuthProvider::login(QString key)
{
    setLoading(true);
    const QPointer<AuthProvider> self(this);
    const QString trimmed = key.trimmed();
    // Empty after an exception, which leaves the earlier `_authState` alone; a refusal is a
    // returned state and replaces it.
    std::optional<AuthState> state;
    try {
        state = co_await _auth.login(trimmed);
    } catch (const std::exception &e) {
        qCWarning(lcAuth) << "Login error:" << e.what();
    }
    if (!self)
        co_return false;
    bool signedIn = false;
    if (state) {
        _authState = *state;
        if (_authState.status == AuthStatus::authenticated) {
            _startSubscriptionMonitoring(trimmed);
            signedIn = true;
        }
    }
    setLoading(false);
    co_return signedIn;
}

QCoro::Task<> AuthProvider::logout()
{
    setLoading(true);
    // The holder goes only with the whole session, at the end of the process: then the
    // rest of the sign-out is not ours to finish.
    const QPointer<AuthProvider> self(this);
    try {
        _monitor.stopMonitoring();
        // Caught on its own, so that a failed disconnect does not keep the stored data from being
        // cleared.
        try {
            co_await _connection.disconnectWhenIdle();
        } catch (const std::exception &e) {
            qCWarning(lcAuth) << "Logout: disconnect failed:" << e.what();
        }
        if (!self)
            co_return;
        _subscription.resetState();
        co_await _storage.clearAll();
        if (!self)
            co_return;
        co_await _auth.logout();
        if (!self)
            co_return;
        // Reached only when the storage and the account service have both finished; an exception
        // from either skips this and keeps the state in memory as it was.
        _authState = AuthState::unauthenticatedState();
        _user.reset();
        _keyRejected = false;
    } catch (const std::exception &e) {
        qCWarning(lcAuth) << "Logout error:" << e.what();
    }
    // Runs after success and failure alike, so that the loading flag does not stay set.
    if (self)
        setLoading(false);
}

QCoro::Task<> AuthProvider::startMonitoringIfAuthenticated()
{
    if (!isAuthenticated()) {
        qCInfo(lcAuth).noquote() << "🔄 Пользователь не авторизован, мониторинг не запускается";
        co_return;
    }
    const QPointer<AuthProvider> self(this);
    const std::optional<QString> key = co_await _storage.getShortUuid();
    if (!self)
        co_return;
    // The stored state can say signed in while the key itself is absent or empty; there is then
    // nothing to monitor with.
    if (!key || key->isEmpty()) {
        qCWarning(lcAuth).noquote() << "⚠️ ShortUuid не найден, мониторинг не может быть запущен";
        co_return;
    }
    qCInfo(lcAuth).noquote() << "🔄 Запуск мониторинга для уже авторизованного пользователя...";
    _startSubscriptionMonitoring(*key);
}

void AuthProvider::_startSubscriptionMonitoring(QString key)
{
    qCInfo(lcAuth).noquote() << "🔄 Запуск мониторинга подписки...";
    // The lambda holds a bare `this`, so it may be called only while this provider exists.
    _monitor.startMonitoring(std::move(key), [this]() -> ConnectionHolder * { return &_connection; });
}
