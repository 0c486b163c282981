#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include <QCoroTask>
#include <QObject>
#include <QTimer>

class AuthService;
class ConnectionHolder;

// Checks the signed-in user's subscription 5 seconds after monitoring starts and then
// every 60 seconds. When the service reports it expired or inactive, it disconnects the
// VPN, shows the expiry notice and signs the user out through the callbacks. A check
// that cannot reach the service changes nothing. `auth` must outlive it.
class SubscriptionMonitorService : public QObject
{
    Q_OBJECT

public:
    using HolderGetter = std::function<ConnectionHolder *()>;

    static QString expiredNotice(); // in the interface's language

    SubscriptionMonitorService(AuthService &auth, std::chrono::milliseconds firstCheckDelay = std::chrono::seconds(5),
                               std::chrono::milliseconds checkInterval = std::chrono::seconds(60),
                               QObject *parent = nullptr);

    // Starting again for the key already monitored changes nothing.
    void startMonitoring(QString key, HolderGetter getConnectionHolder);
    void stopMonitoring();
    bool isMonitoring() const { return _monitoring; }
    // A check is under way. The service must outlive its checks.
    bool isChecking() const { return _checksRunning > 0; }

    std::function<void(const QString &)> onShowNotification;
    std::function<QCoro::Task<>()> onSubscriptionExpired;

    QCoro::Task<> _checkSubscriptionStatus();
    QCoro::Task<> _handleExpiredSubscription();
    void _showExpirationNotification();

private:
    AuthService &_auth;
    std::chrono::milliseconds _firstCheckDelay;
    QTimer _timer;
    bool _monitoring = false;
    quint64 _session = 0; // changes with every start and stop
    int _checksRunning = 0;
    std::optional<QString> _key;
    HolderGetter _getConnectionHolder;
};
