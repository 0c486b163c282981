#include "providers/AuthProvider.h"

#include <QCoroSignal>

#include "providers/ConnectionHolder.h"
#include "providers/ScreenContext.h"
#include "providers/SubscriptionProvider.h"
#include "services/AuthService.h"
#include "services/StorageService.h"
#include "services/SubscriptionMonitorService.h"
#include "utils/LogCategories.h"

using namespace std::chrono_literals;

AuthProvider::AuthProvider(AuthService &auth, StorageService &storage, SubscriptionMonitorService &monitor,
                           QObject *parent)
    : QObject(parent)
    , _auth(auth)
    , _storage(storage)
    , _monitor(monitor)
{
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
    try {
        _authState = co_await _auth.getAuthState();
        if (_authState.status == AuthStatus::authenticated)
            _user = _storage.getUserData();
    } catch (const std::exception &e) {
        qCWarning(lcAuth) << "Error initializing auth:" << e.what();
    }
    _initialized = true;
    setLoading(false);
}

QCoro::Task<> AuthProvider::initialized()
{
    while (!_initialized)
        co_await qCoro(this, &AuthProvider::changed);
}

QCoro::Task<bool> AuthProvider::login(QString key, std::shared_ptr<ScreenContext> screen)
{
    setLoading(true);
    bool signedIn = false;
    try {
        const QString trimmed = key.trimmed();
        _authState = co_await _auth.login(trimmed);
        if (_authState.status == AuthStatus::authenticated) {
            _user = _storage.getUserData();
            _startSubscriptionMonitoring(screen, trimmed);
            signedIn = true;
        }
    } catch (const std::exception &e) {
        qCWarning(lcAuth) << "Login error:" << e.what();
    }
    setLoading(false);
    co_return signedIn;
}

QCoro::Task<> AuthProvider::logout(std::shared_ptr<ScreenContext> screen)
{
    setLoading(true);
    try {
        _monitor.stopMonitoring();
        try {
            ConnectionHolder *holder = screen ? screen->connectionHolder() : nullptr;
            if (!holder)
                throw std::runtime_error("no connection holder");
            co_await holder->disconnectWhenIdle();
        } catch (const std::exception &e) {
            qCWarning(lcAuth) << "Logout: VPN provider not available or disconnect failed:" << e.what();
        }
        SubscriptionProvider *subscription = screen ? screen->subscriptionProvider() : nullptr;
        if (subscription)
            subscription->resetState();
        else
            qCWarning(lcAuth) << "Logout: SubscriptionProvider not available: not reachable from this screen";
        co_await _storage.clearAll();
        co_await _auth.logout();
        _authState = AuthState::unauthenticatedState();
        _user.reset();
    } catch (const std::exception &e) {
        qCWarning(lcAuth) << "Logout error:" << e.what();
    }
    setLoading(false);
}

QCoro::Task<> AuthProvider::startMonitoringIfAuthenticated(std::shared_ptr<ScreenContext> screen)
{
    if (!isAuthenticated()) {
        qCInfo(lcAuth).noquote() << "🔄 Пользователь не авторизован, мониторинг не запускается";
        co_return;
    }
    const std::optional<QString> key = co_await _storage.getShortUuid();
    if (!key || key->isEmpty()) {
        qCWarning(lcAuth).noquote() << "⚠️ ShortUuid не найден, мониторинг не может быть запущен";
        co_return;
    }
    qCInfo(lcAuth).noquote() << "🔄 Запуск мониторинга для уже авторизованного пользователя...";
    _startSubscriptionMonitoring(std::move(screen), *key);
}

void AuthProvider::_startSubscriptionMonitoring(std::shared_ptr<ScreenContext> screen, QString key)
{
    qCInfo(lcAuth).noquote() << "🔄 Запуск мониторинга подписки...";
    const std::weak_ptr<ScreenContext> weak = screen;
    _monitor.startMonitoring(std::move(key), [weak]() -> ConnectionHolder * {
        const auto shown = weak.lock();
        ConnectionHolder *holder = shown ? shown->connectionHolder() : nullptr;
        if (!holder)
            qCWarning(lcAuth) << "Не удалось получить VpnProvider: the screen is gone";
        return holder;
    });
    _monitor.onShowNotification = [weak](const QString &text) {
        if (const auto shown = weak.lock(); shown && shown->isShown())
            shown->showNotice(text, QStringLiteral("#F44336"), 5s);
    };
    // Not a coroutine itself: a lambda's captures would dangle once it is replaced.
    _monitor.onSubscriptionExpired = [this, weak] { return _signOutAfterExpiry(weak); };
}

QCoro::Task<> AuthProvider::_signOutAfterExpiry(std::weak_ptr<ScreenContext> screen)
{
    qCInfo(lcAuth).noquote() << "🚪 Callback onSubscriptionExpired вызван";
    if (const auto shown = screen.lock(); shown && shown->isShown())
        co_await logout(shown);
    if (const auto shown = screen.lock(); shown && shown->isShown())
        shown->openRoute(QStringLiteral("/auth"));
}
