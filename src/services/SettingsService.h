#pragma once

#include <QCoroTask>
#include <QObject>

#include "models/AppSettings.h"

class AutoStart;
class StorageService;

// The observable holder of the user's preferences. Each change builds a new record,
// makes it current at once (so quick successive changes compose), stores it, and then
// emits changed(); listeners run in the order they connected. A failed write leaves the
// new record current, emits nothing and throws StorageError to the caller. Lives on the
// event loop's thread; `storage` must outlive it.
class SettingsService : public QObject
{
    Q_OBJECT

public:
    explicit SettingsService(StorageService &storage, QObject *parent = nullptr);

    const AppSettings &settings() const { return _settings; }

    QCoro::Task<> updateSettings(AppSettings settings);
    QCoro::Task<> setSplitMode(SplitMode mode);
    QCoro::Task<> setLastConnectedServer(QString serverId);
    QCoro::Task<> setShowStatistics(bool value);
    QCoro::Task<> setSwitchToWorkingServer(bool value);
    QCoro::Task<> setBlockWithoutVpn(bool value);
    QCoro::Task<> setBlockAlways(bool value);
    QCoro::Task<> setLanAccess(bool value);
    QCoro::Task<> setWholeSystem(bool value);
    // "system_proxy" or "whole_system" (the choice's values).
    QCoro::Task<> setTrafficMode(QString mode);
    QCoro::Task<> setAutoConnect(bool value);
    QCoro::Task<> setNotifications(bool value);
    QCoro::Task<> setDnsServer(QString value); // stored as given
    QCoro::Task<> setTheme(QString value);     // "system", "light" or "dark"
    QCoro::Task<> setLanguage(QString value);  // "ru" or "en"
    // An equal rule already present: nothing is written and nobody is notified.
    QCoro::Task<> addCustomRouteRule(CustomRouteRule rule);
    // Always writes and notifies, even when no rule was equal.
    QCoro::Task<> removeCustomRouteRule(CustomRouteRule rule);

    // Start at login lives with the desktop, not in the record: these read and write it
    // there, through `autoStart` (none: the platform has no such thing here).
    void setAutoStart(AutoStart *autoStart) { _autoStart = autoStart; }
    bool canStartAtLogin() const { return _autoStart != nullptr; }
    bool startsAtLogin() const;
    // True when the desktop now has the wanted state; then emits changed().
    bool setStartAtLogin(bool value);

    // After this, changes are still stored but nobody is notified.
    void dispose() { _disposed = true; }

signals:
    void changed();

private:
    // Runs updateSettings and logs a failure once more before passing it on.
    QCoro::Task<> apply(AppSettings settings, const char *operation);

    StorageService &_storage;
    AutoStart *_autoStart = nullptr;
    AppSettings _settings;
    bool _disposed = false;
};
