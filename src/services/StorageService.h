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
// per-user key-value store, the server list as a JSON file of its own (it can run to
// megabytes, which neither an INI file read whole at start nor the registry should hold),
// and the access key in the secure credential store only. Reads answer from the key-value
// store's in-memory copy (the server list from its file) and never throw (a broken value
// reads as missing and is logged). Writes change that copy at once, then flush it; a
// failure is logged and thrown as StorageError. Each write is judged on its own: one that
// failed, or a malformed file, does not fail the writes after it. The service reports
// the user's shortUuid equal to the access key, so a user record whose shortUuid is the
// key is stored without it and given it back when read. Runs on the event loop's thread.
class StorageService
{
public:
    static const QString keyServers; // where earlier versions kept the server list
    static const QString keyUserData;
    static const QString keyAppSettings;
    static const QString keyLoginAttempts;
    static const QString keyLockoutTime;
    static const QString keySplitTunnelingApps;
    static const QString keyDeviceHwid;
    // The access key's names in the credential store: an entry found under `former` only is
    // moved to `current` when first read.
    struct AccessKeyNames
    {
        QString current;
        QString former;
        static AccessKeyNames platform();
    };

    StorageService(std::unique_ptr<QSettings> store, CredentialStore credentials,
                   AccessKeyNames accessKeyNames = AccessKeyNames::platform());

    // The product's key-value store: the registry on Windows, an INI file under the user's
    // config folder elsewhere.
    static std::unique_ptr<QSettings> openKeyValueStore();
    // The server list's file for a store: beside the settings file, or in the per-user
    // data folder when the store is the registry.
    static QString serversFileFor(const QSettings &store);
    // A file QSettings cannot parse is rewritten with what could be read from it.
    static void repairMalformed(std::unique_ptr<QSettings> &store);
    // The process-wide instance over the product's stores, created on first call.
    static QCoro::Task<StorageService *> initialize();
    // The access key leaves the product's credential store, under every name it had (the
    // uninstaller's "remove settings and data"). False when the store refused.
    static QCoro::Task<bool> forgetAccessKey();

    QList<ServerModel> getServers() const;
    QCoro::Task<> saveServers(QList<ServerModel> servers);
    std::optional<UserModel> getUserData() const;
    QCoro::Task<> saveUserData(UserModel user);
    AppSettings getSettings() const { return readSettings(*_store); }
    // The stored settings record from `store`, before the storage itself is open (the
    // theme and language of the first frame); a fresh install's defaults when none is stored.
    static AppSettings readSettings(const QSettings &store);
    QCoro::Task<> saveSettings(AppSettings settings);

    // Also rewrites a user record stored with the key in it by an earlier version.
    QCoro::Task<std::optional<QString>> getShortUuid();
    QCoro::Task<> saveShortUuid(QString key);
    QCoro::Task<> deleteShortUuid();

    int getLoginAttempts() const;
    QCoro::Task<> clearLockout();
    // Removes the key, the user, the servers and the lockout keys, in that order; the
    // settings, the device id and the split tunnelling apps stay.
    QCoro::Task<> clearAll();
    QCoro::Task<std::optional<QStringList>> getStringList(QString key) const;

    QSettings &keyValueStore() { return *_store; }
    const QString &serversFile() const { return _serversFile; }

private:
    std::optional<Json> readJson(const QString &key) const;
    void writeText(const QString &key, const QByteArray &text);
    void removeKeys(const QStringList &keys);
    void flush(const QString &what);
    void reopenAfterFailure();
    void scrubStoredKey();
    // Whether the stored user record (as earlier versions stored it, with the key) names `key`.
    bool storedUserNames(const QString &key) const;
    void moveServersOutOfTheStore();
    void writeServersFile(const QByteArray &text);

    std::unique_ptr<QSettings> _store;
    CredentialStore _credentials;
    AccessKeyNames _accessKeyNames;
    QString _serversFile;
    bool _failed = false; // the last flush failed
    std::optional<QString> _knownKey; // the access key, once read from or written to the secure store
};
