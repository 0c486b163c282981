/*
 * Keeps the client's records between runs across three stores: a QSettings key-value store, a JSON
 * file for the server list, and a credential store for the access key. Record writes go through
 * writeText(), which replaces a QSettings object that has failed, changes the in-memory value and
 * then flushes, throwing StorageError if the flush fails. The access key ties the parts together:
 * _knownKey holds it once it has been read or written, saveUserData() and scrubStoredKey() blank
 * it in the user record, and getUserData() puts it back. Construction repairs a malformed store
 * first and then moves an old server list into its file.
 */
#include "services/StorageService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>

#include "platform/PlatformTraits.h"
#include "services/StorageError.h"
#include "utils/FormatError.h"
#include "utils/JsonArrayReader.h"
#include "utils/JsonFields.h"
#include "utils/LogCategories.h"
#include "utils/PrivateFiles.h"

// These strings are the names on disk: changing one makes the value stored under the old name read
// as missing.
const QString StorageService::keyServers = QStringLiteral("servers");
const QString StorageService::keyUserData = QStringLiteral("user_data");
const QString StorageService::keyAppSettings = QStringLiteral("app_settings");
const QString StorageService::keyLoginAttempts = QStringLiteral("login_attempts");
const QString StorageService::keyLockoutTime = QStringLiteral("lockout_time");
const QString StorageService::keySplitTunnelingApps = QStringLiteral("split_tunneling_apps");
const QString StorageService::keyDeviceHwid = QStringLiteral("device_hwid");

// An empty former name means there is no second entry to look up, move or remove; the callers test
// for that.
StorageService::AccessKeyNames StorageService::AccessKeyNames::platform()
{
    return {QString::fromLatin1(PlatformTraits::accessKeyName), QString::fromLatin1(PlatformTraits::formerAccessKeyName)};
}

// _serversFile is worked out from *_store, so _store must stay declared before it in the class:
// members are initialized in declaration order.
StorageService::StorageService(std::unique_ptr<QSettings> store, CredentialStore credentials, AccessKeyNames accessKeyNames)
    : _store(std::move(store))
    , _credentials(std::move(credentials))
    , _accessKeyNames(std::move(accessKeyNames))
    , _serversFile(serversFileFor(*_store))
{
    // Does nothing for a store that openKeyValueStore() has already repaired; a store handed in
    // from elsewhere gets its repair here, before the first read.
    repairMalformed(_store);
    moveServersOutOfTheStore();
}

// With settings in /home/u/.config/Vexlora/Vexlora.conf the list goes to
// /home/u/.config/Vexlora/servers.json. A registry store has no folder to sit beside, hence the
// data folder there.
QString StorageService::serversFileFor(const QSettings &store)
{
    const QString name = QStringLiteral("servers.json");
    if (store.format() == QSettings::NativeFormat && !PlatformTraits::settingsAreAFile)
        return QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)).filePath(name);
    return QFileInfo(store.fileName()).dir().filePath(name);
}

// Earlier versions kept the list in the key-value store: it moves to its file once.
void StorageService::moveServersOutOfTheStore()
{
    const QVariant stored = _store->value(keyServers);
    if (!stored.isValid())
        return;
    try {
        // A file already present wins over the copy in the store, which is then just dropped. The
        // file is written before the key is removed, so a failed write leaves the list in the
        // store.
        if (!QFileInfo(_serversFile).isFile())
            writeServersFile(stored.toString().toUtf8());
        removeKeys({keyServers});
        qCInfo(lcStorage) << "server list moved to its own file";
    } catch (const StorageError &) {
        // Logged; the list stays where it was and is read from there.
    }
}

std::unique_ptr<QSettings> StorageService::openKeyValueStore()
{
    auto store = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Vexlora"),
                                             QStringLiteral("Vexlora"));
    // The file holds the servers' user ids: only the user may read it. Created private
    // before the first write, it stays so (QSettings keeps an existing file's mode).
    if constexpr (PlatformTraits::settingsAreAFile) {
        const QString path = store->fileName();
        PrivateFiles::makeFolder(QFileInfo(path).path());
        if (!QFileInfo::exists(path))
            QFile(path).open(QIODevice::WriteOnly);
        PrivateFiles::restrict(path);
    }
    // Repaired here as well as in the constructor, since readSettings() may be given this store
    // before a StorageService exists over it.
    repairMalformed(store);
    return store;
}

namespace {
// Shared by initialize() and forgetAccessKey(), so that both work on the same set of credentials.
CredentialStore productCredentials()
{
    return CredentialStore(QStringLiteral("Vexlora"));
}
} // namespace

// Needs no instance and opens no settings. The current name goes first; if its removal throws, the
// former one is not tried and the result is false.
QCoro::Task<bool> StorageService::forgetAccessKey()
{
    const CredentialStore credentials = productCredentials();
    const AccessKeyNames names = AccessKeyNames::platform();
    try {
        co_await credentials.remove(names.current);
        if (!names.former.isEmpty())
            co_await credentials.remove(names.former);
    } catch (const StorageError &e) {
        qCCritical(lcStorage) << "cannot remove the access key:" << e.message();
        co_return false;
    }
    co_return true;
}

// Nothing suspends between the check and the creation, so two callers on the event loop's thread
// cannot build two instances. The static keeps ownership; callers must not delete the pointer.
QCoro::Task<StorageService *> StorageService::initialize()
{
    static std::unique_ptr<StorageService> instance;
    if (!instance) {
        instance = std::make_unique<StorageService>(openKeyValueStore(), productCredentials());
        qCInfo(lcStorage) << "storage opened at" << instance->_store->fileName();
    }
    co_return instance.get();
}

// A missing key gives nullopt, while text that does not parse throws through to the callers, each
// of which catches it.
std::optional<Json> StorageService::readJson(const QString &key) const
{
    const QVariant value = _store->value(key);
    if (!value.isValid())
        return std::nullopt;
    return JsonFields::parse(value.toString().toUtf8());
}

QList<ServerModel> StorageService::getServers() const
{
    try {
        QByteArray text;
        // A file that exists but cannot be opened also falls through to the old key in the store,
        // and to an empty list if that is missing too.
        if (QFile file(_serversFile); QFileInfo(_serversFile).isFile() && file.open(QIODevice::ReadOnly))
            text = file.readAll();
        else if (const QVariant stored = _store->value(keyServers); stored.isValid())
            text = stored.toString().toUtf8(); // not moved yet: the file could not be written
        else
            return {};
        QList<ServerModel> servers;
        QSet<QString> seen;
        // Servers are built one by one as the array is read, but the result is all or nothing: a
        // FormatError halfway discards those already appended.
        JsonArrayReader::forEach(text, [&](Json &&object) {
            servers.append(ServerModel::fromJson(object));
            servers.last().shareTextsWith(seen);
        });
        return servers;
    } catch (const FormatError &e) {
        qCCritical(lcStorage) << "cannot read the stored servers:" << e.message();
        return {};
    }
}

std::optional<UserModel> StorageService::getUserData() const
{
    try {
        const auto json = readJson(keyUserData);
        if (!json)
            return std::nullopt;
        UserModel user = UserModel::fromJson(*json);
        // Works once getShortUuid() or saveShortUuid() has set _knownKey; before that, a record
        // stored without its key comes back with an empty shortUuid.
        if (user.shortUuid().isEmpty() && _knownKey)
            return user.withShortUuid(*_knownKey);
        return user;
    } catch (const FormatError &e) {
        qCCritical(lcStorage) << "cannot read the stored user:" << e.message();
        return std::nullopt;
    }
}

AppSettings StorageService::readSettings(const QSettings &store)
{
    try {
        const QVariant value = store.value(keyAppSettings);
        if (!value.isValid())
            return AppSettings::freshInstall(QLocale::system().uiLanguages());
        return AppSettings::fromJson(JsonFields::parse(value.toString().toUtf8()));
    } catch (const FormatError &e) {
        qCCritical(lcStorage) << "cannot read the stored settings:" << e.message();
        return AppSettings::freshInstall(QLocale::system().uiLanguages()); // as if none were stored
    }
}

// `what` serves the error message alone: sync() writes out every pending change, including one
// left over from an earlier failed flush.
void StorageService::flush(const QString &what)
{
    _store->sync();
    // Done before the status check, so the file's access is restricted even when the sync reported
    // an error.
    PrivateFiles::restrict(_store->fileName());
    if (_store->status() == QSettings::NoError)
        return;
    const QString message = QStringLiteral("cannot store %1: the settings file cannot be written (%2)")
                                .arg(what, _store->fileName());
    qCCritical(lcStorage) << message;
    // Set before the throw, so that the next writeText() or removeKeys() starts with a fresh
    // QSettings object.
    _failed = true;
    throw StorageError(message);
}

void StorageService::reopenAfterFailure()
{
    if (!_failed)
        return;
    // QSettings keeps its first error for the object's life. A fresh object over the same
    // file shares the in-memory copy (nothing written is lost, the next flush writes it
    // too) but judges the next write on its own.
    auto fresh = std::make_unique<QSettings>(_store->fileName(), _store->format());
    // The new object exists before the old one is destroyed, so the in-memory copy they share is
    // held by one of them throughout.
    _store = std::move(fresh);
    _failed = false;
}

// Replaces the object behind `store`, so a pointer or reference to the old QSettings must not be
// kept across the call.
void StorageService::repairMalformed(std::unique_ptr<QSettings> &store)
{
    if (store->status() != QSettings::FormatError)
        return;
    // A file QSettings cannot parse would mark every later write as failed: keep what
    // could be read and write it back as a well-formed file.
    const QString path = store->fileName();
    const QSettings::Format format = store->format();
    QList<std::pair<QString, QVariant>> readable;
    for (const QString &key : store->allKeys())
        readable.append({key, store->value(key)});
    qCCritical(lcStorage) << "the settings file is malformed; rewriting the" << readable.size() << "readable values";
    // The old object goes before its file does: it holds the parse error and the cached values,
    // and nothing it might still write can land after the removal.
    store.reset();
    QFile::remove(path);
    store = std::make_unique<QSettings>(path, format);
    for (const auto &[key, value] : readable)
        store->setValue(key, value);
    store->sync();
    // The old file was removed, so its mode went with it and the new file has to be restricted
    // afresh.
    PrivateFiles::restrict(path);
}

void StorageService::writeText(const QString &key, const QByteArray &text)
{
    const QString value = QString::fromUtf8(text);
    // Has to come before the flush: on an object that failed earlier, status() would still report
    // the old error and this write would be judged by it.
    reopenAfterFailure();
    _store->setValue(key, value);
    flush(key);
}

// Goes past QSettings altogether, so a failure here leaves _failed alone and does not affect the
// key-value writes.
void StorageService::writeServersFile(const QByteArray &text)
{
    if (PrivateFiles::write(_serversFile, text))
        return;
    const QString message = QStringLiteral("cannot store the servers: %1 cannot be written").arg(_serversFile);
    qCCritical(lcStorage) << message;
    throw StorageError(message);
}

// The keys go in one flush, and a key that is not there is no error. For the lockout the failure
// message names "login_attempts, lockout_time".
void StorageService::removeKeys(const QStringList &keys)
{
    reopenAfterFailure();
    for (const QString &key : keys)
        _store->remove(key);
    flush(keys.join(u", "));
}

QCoro::Task<> StorageService::saveServers(QList<ServerModel> servers)
{
    Json array = Json::array();
    for (const ServerModel &server : servers)
        array.push_back(server.toJson());
    // An empty list is written as "[]", so the file still exists and getServers() does not fall
    // back to an old list in the store.
    writeServersFile(JsonFields::toCompactText(array));
    qCInfo(lcStorage) << "servers stored:" << servers.size();
    co_return;
}

QCoro::Task<> StorageService::saveUserData(UserModel user)
{
    // The comparison below needs the key, so it is fetched first if this run has not seen it yet.
    if (!_knownKey)
        co_await getShortUuid();
    // With the key "abc", a user whose shortUuid is "abc" is stored with an empty one and gets
    // "abc" back in getUserData(); a shortUuid of "xyz" is stored as it is.
    if (_knownKey && !_knownKey->isEmpty() && user.shortUuid() == *_knownKey)
        user = user.withShortUuid(QString());
    writeText(keyUserData, JsonFields::toCompactText(user.toJson()));
    qCInfo(lcStorage) << "user stored:" << user.username();
    co_return;
}

QCoro::Task<> StorageService::saveSettings(AppSettings settings)
{
    writeText(keyAppSettings, JsonFields::toCompactText(settings.toJson()));
    qCInfo(lcStorage).noquote() << "settings stored:" << settings.toString();
    co_return;
}

QCoro::Task<std::optional<QString>> StorageService::getShortUuid()
{
    std::optional<QString> key;
    bool underFormerName = false;
    try {
        key = co_await _credentials.read(_accessKeyNames.current);
        if (!key && !_accessKeyNames.former.isEmpty()) {
            key = co_await _credentials.read(_accessKeyNames.former);
            // Any program may store a credential under that bare name: it is taken only
            // when the account stored by an earlier version names the same key.
            if (key && !storedUserNames(*key)) {
                qCWarning(lcStorage) << "a credential under the former name does not belong to the stored account; left alone";
                // Cleared before underFormerName is set, so a rejected credential is neither moved
                // nor returned.
                key.reset();
            }
            underFormerName = key.has_value();
        }
    } catch (const StorageError &e) {
        qCCritical(lcStorage) << "cannot read the access key:" << e.message();
        // A failed read says nothing about the key, so _knownKey keeps what it had.
        co_return std::nullopt;
    }
    if (underFormerName) {
        // Moved once; should it fail, the key is read under the former name again next time.
        try {
            // Written before the former entry is removed: if the removal fails, the key is under
            // both names, and the next read finds the current one without looking at the former.
            co_await _credentials.write(_accessKeyNames.current, *key);
            co_await _credentials.remove(_accessKeyNames.former);
            qCInfo(lcStorage) << "the access key moved to its own name in the credential store";
        } catch (const StorageError &e) {
            qCWarning(lcStorage) << "cannot move the access key to its own name:" << e.message();
        }
    }
    // Also set when no key was found, which clears a key remembered from before. scrubStoredKey()
    // compares against it, so the assignment comes first.
    _knownKey = key;
    scrubStoredKey();
    co_return key;
}

bool StorageService::storedUserNames(const QString &key) const
{
    try {
        const auto json = readJson(keyUserData);
        // The empty check matters: a record without a shortUuid would otherwise match an empty
        // credential.
        return json && !key.isEmpty() && UserModel::fromJson(*json).shortUuid() == key;
    } catch (const std::exception &) {
        return false;
    }
}

// Catches its own errors because it runs after the credential store has done its part: a record
// that cannot be rewritten must not make getShortUuid() or saveShortUuid() fail.
void StorageService::scrubStoredKey()
{
    if (!_knownKey || _knownKey->isEmpty())
        return;
    try {
        const auto json = readJson(keyUserData);
        if (!json)
            return;
        const UserModel user = UserModel::fromJson(*json);
        if (user.shortUuid() != *_knownKey)
            return;
        qCInfo(lcStorage) << "removing the access key from the stored user record";
        writeText(keyUserData, JsonFields::toCompactText(user.withShortUuid(QString()).toJson()));
    } catch (const std::exception &e) {
        qCWarning(lcStorage) << "cannot rewrite the stored user record:" << e.what();
    }
}

QCoro::Task<> StorageService::saveShortUuid(QString key)
{
    try {
        co_await _credentials.write(_accessKeyNames.current, key);
        // Remembered once the credential store has accepted it; after a failed write the previous
        // value stands. `key` is taken by value, so it is still valid after the suspension.
        _knownKey = key;
        scrubStoredKey();
    } catch (const StorageError &e) {
        qCCritical(lcStorage) << "cannot store the access key:" << e.message();
        throw;
    }
}

QCoro::Task<> StorageService::deleteShortUuid()
{
    try {
        co_await _credentials.remove(_accessKeyNames.current);
        if (!_accessKeyNames.former.isEmpty())
            co_await _credentials.remove(_accessKeyNames.former);
        // Reached when each removal has succeeded. From here getUserData() no longer fills in the
        // shortUuid.
        _knownKey.reset();
    } catch (const StorageError &e) {
        qCCritical(lcStorage) << "cannot remove the access key:" << e.message();
        throw;
    }
}

int StorageService::getLoginAttempts() const
{
    // No stored count reads as 0, and so does a value that is not a number, since toInt() returns
    // 0 for it.
    return _store->value(keyLoginAttempts, 0).toInt();
}

QCoro::Task<> StorageService::clearLockout()
{
    removeKeys({keyLoginAttempts, keyLockoutTime});
    co_return;
}

QCoro::Task<> StorageService::clearAll()
{
    // A step that throws ends the sequence, so if the key cannot be removed, the user, servers and
    // lockout keys are still there.
    co_await deleteShortUuid();
    removeKeys({keyUserData});
    // A file that does not exist is no failure: there may be no saved list, or it may still be
    // under the old key.
    if (QFile::exists(_serversFile) && !QFile::remove(_serversFile)) {
        const QString message = QStringLiteral("cannot remove the stored servers: %1").arg(_serversFile);
        qCCritical(lcStorage) << message;
        throw StorageError(message);
    }
    // Without this, a list that had not been moved would show up again in getServers() now that
    // the file is gone.
    removeKeys({keyServers});
    co_await clearLockout();
}

QCoro::Task<std::optional<QStringList>> StorageService::getStringList(QString key) const
{
    // Tells a key that was not stored (nullopt) from one stored with an empty list.
    if (!_store->contains(key))
        co_return std::nullopt;
    co_return _store->value(key).toStringList();
}
