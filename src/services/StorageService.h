#pragma once

#include <memory>
#include <optional>

#include <QCoroTask>
#include <QList>
#include <QSettings>
#include <QStringList>

#include "models/AppSettings.h"
#include "models/ServerModel.h"
#include "models/UserModel.h"
#include "services/CredentialStore.h"

// The one gateway to what the client keeps between runs: records as JSON texts in the
// per-user key-value store, and the access key in the secure credential store only.
// Reads answer from the key-value store's in-memory copy and never throw (a broken value
// reads as missing and is logged). Writes change that copy at once, then flush it; a
// failure is logged and thrown as StorageError. Runs on the event loop's thread.
class StorageService
{
public:
    static const QString keyServers;
    static const QString keyUserData;
    static const QString keyAppSettings;
    static const QString keyLoginAttempts;
    static const QString keyLockoutTime;
    static const QString keySplitTunnelingApps;
    static const QString keyDeviceHwid;
    static const QString keyShortUuid; // in the credential store

    StorageService(std::unique_ptr<QSettings> store, CredentialStore credentials);

    // The product's key-value store: the registry on Windows, an INI file under the user's
    // config folder elsewhere.
    static std::unique_ptr<QSettings> openKeyValueStore();
    // The process-wide instance over the product's stores, created on first call.
    static QCoro::Task<StorageService *> initialize();

    QList<ServerModel> getServers() const;
    QCoro::Task<> saveServers(QList<ServerModel> servers);
    std::optional<UserModel> getUserData() const;
    QCoro::Task<> saveUserData(UserModel user);
    AppSettings getSettings() const;
    QCoro::Task<> saveSettings(AppSettings settings);

    QCoro::Task<std::optional<QString>> getShortUuid() const;
    QCoro::Task<> saveShortUuid(QString key);
    QCoro::Task<> deleteShortUuid();

    int getLoginAttempts() const;
    QCoro::Task<> clearLockout();
    // Removes the key, the user, the servers and the lockout keys, in that order; the
    // settings, the device id and the split tunnelling apps stay.
    QCoro::Task<> clearAll();
    QCoro::Task<std::optional<QStringList>> getStringList(QString key) const;

    QSettings &keyValueStore() { return *_store; }

private:
    std::optional<Json> readJson(const QString &key) const;
    void writeText(const QString &key, const QByteArray &text);
    void removeKeys(const QStringList &keys);
    void flush(const QString &what);

    std::unique_ptr<QSettings> _store;
    CredentialStore _credentials;
};
