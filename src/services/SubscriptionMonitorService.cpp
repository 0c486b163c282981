/*
 * Polls the subscription of the monitored key and ends the VPN session once it is reported expired
 * or inactive. One delayed shot and a repeating timer both lead into the check, which awaits the
 * auth service and passes an expired result on to be handled. Starting and stopping change the
 * session number, so a check resuming from its await can tell that its answer belongs to an
 * earlier run.
 */
#include "services/SubscriptionMonitorService.h"

#include <memory>

#include "providers/ConnectionHolder.h"
#include "services/AuthService.h"
#include "utils/LogCategories.h"

QString SubscriptionMonitorService::expiredNotice()
{
    // tr() looks the translation up by this exact text and returns it unchanged when none is
    // found, so editing it detaches existing translations.
    return tr("Ваша подписка истекла. Пожалуйста, продлите подписку для продолжения использования VPN.");
}

SubscriptionMonitorService::SubscriptionMonitorService(AuthService &auth, std::chrono::milliseconds firstCheckDelay,
                                                       std::chrono::milliseconds checkInterval, QObject *parent)
    : QObject(parent)
    , _auth(auth)
    , _firstCheckDelay(firstCheckDelay)
{
    _timer.setInterval(checkInterval);
    connect(&_timer, &QTimer::timeout, this, [this] { _checkSubscriptionStatus(); });
}

void SubscriptionMonitorService::startMonitoring(QString key, HolderGetter getConnectionHolder)
{
    if (_monitoring && _key == key) {
        qCDebug(lcMonitor) << "[SubMonitor] already monitoring this subscription";
        return;
    }
    // Comes before the assignments below, since it clears the key and getter of a running session.
    stopMonitoring();
    ++_session;
    _key = std::move(key);
    _getConnectionHolder = std::move(getConnectionHolder);
    _monitoring = true;
    qCInfo(lcMonitor).noquote() << "🔄 [SubMonitor] Запуск мониторинга подписки";
    // The first check is not cancelled by stopMonitoring: it only looks at the flag.
    QTimer::singleShot(_firstCheckDelay, this, [this] {
        if (_monitoring)
            _checkSubscriptionStatus();
    });
    // The interval counts from here and not from the first check: by default checks come at 5, 60
    // and 120 seconds.
    _timer.start();
}

void SubscriptionMonitorService::stopMonitoring()
{
    if (!_monitoring)
        return;
    qCInfo(lcMonitor) << "[SubMonitor] monitoring stopped";
    _timer.stop();
    ++_session;
    _key.reset();
    _getConnectionHolder = nullptr;
    _monitoring = false;
}

QCoro::Task<> SubscriptionMonitorService::_checkSubscriptionStatus()
{
    if (!_monitoring || !_key)
        co_return;
    const quint64 session = _session;
    // A count rather than a flag: the timer does not wait for a check still awaiting its answer,
    // so two may overlap.
    ++_checksRunning;
    // shared_ptr runs its deleter even for a null pointer, so the count drops on every way out,
    // exceptions included.
    const std::shared_ptr<void> done(nullptr, [this](void *) { --_checksRunning; });
    try {
        const auto response = co_await _auth.refreshSubscription();
        // Monitoring stopped or restarted for another user while the check ran.
        if (session != _session) {
            qCDebug(lcMonitor) << "[SubMonitor] discarding a check of an earlier session";
            co_return;
        }
        if (!response) {
            qCWarning(lcMonitor) << "[SubMonitor] the subscription could not be checked";
            co_return;
        }
        const UserModel &user = response->user();
        const QString status = user.userStatus().toUpper();
        qCInfo(lcMonitor).noquote() << QStringLiteral("✅ [SubMonitor] Статус: %1, isActive: %2, дней осталось: %3")
                                           .arg(status, user.isActive() ? "true" : "false")
                                           .arg(user.daysLeft());
        // Either sign is enough: a status of ACTIVE with isActive false ends the session too.
        if (status == u"EXPIRED" || !user.isActive()) {
            qCCritical(lcMonitor) << "[SubMonitor] the subscription has expired";
            co_await _handleExpiredSubscription();
        }
    } catch (const std::exception &e) {
        qCWarning(lcMonitor).noquote() << "⚠️ [SubMonitor] Ошибка проверки статуса подписки:" << e.what();
    }
}

QCoro::Task<> SubscriptionMonitorService::_handleExpiredSubscription()
{
    try {
        // Fetched first, because stopMonitoring() clears the getter.
        ConnectionHolder *holder = _getConnectionHolder ? _getConnectionHolder() : nullptr;
        // Stopping before the first await keeps overlapping checks from handling the expiry twice:
        // with two under way in session 1, this moves the number to 2 and the second discards its
        // answer.
        stopMonitoring();
        // Not only when connected: a connect under way must end disconnected too.
        if (holder && holder->status() != VpnStatus::disconnected) {
            qCInfo(lcMonitor) << "[SubMonitor] disconnecting the VPN";
            co_await holder->disconnectWhenIdle();
            qCInfo(lcMonitor) << "[SubMonitor] VPN disconnected";
        }
        _showExpirationNotification();
        if (!onSubscriptionExpired) {
            qCWarning(lcMonitor) << "[SubMonitor] nobody handles the expiry";
            co_return;
        }
        qCInfo(lcMonitor) << "[SubMonitor] signing out";
        co_await onSubscriptionExpired();
        qCInfo(lcMonitor) << "[SubMonitor] signed out";
    } catch (const std::exception &e) {
        qCCritical(lcMonitor).noquote() << "❌ [SubMonitor] Ошибка при обработке истечения подписки:" << e.what();
    }
}

void SubscriptionMonitorService::_showExpirationNotification()
{
    qCInfo(lcMonitor) << "[SubMonitor] showing the expiry notice";
    if (onShowNotification)
        onShowNotification(expiredNotice());
}
