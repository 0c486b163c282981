#include "services/StorageService.h"

#include "services/StorageError.h"
#include "utils/FormatError.h"
#include "utils/JsonFields.h"
#include "utils/LogCategories.h"

const QString StorageService::keyServers = QStringLiteral("servers");
const QString StorageService::keyUserData = QStringLiteral("user_data");
const QString StorageService::keyAppSettings = QStringLiteral("app_settings");
const QString StorageService::keyLoginAttempts = QStringLiteral("login_attempts");
const QString StorageService::keyLockoutTime = QStringLiteral("lockout_time");
const QString StorageService::keySplitTunnelingApps = QStringLiteral("split_tunneling_apps");
const QString StorageService::keyDeviceHwid = QStringLiteral("device_hwid");
const QString StorageService::keyShortUuid = QStringLiteral("short_uuid");

StorageService::StorageService(std::unique_ptr<QSettings> store, CredentialStore credentials)
    : _store(std::move(store))
    , _credentials(std::move(credentials))
{
}

std::unique_ptr<QSettings> StorageService::openKeyValueStore()
{
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Vexlora"),
                                       QStringLiteral("Vexlora"));
}

QCoro::Task<StorageService *> StorageService::initialize()
{
    static std::unique_ptr<StorageService> instance;
    if (!instance) {
        instance = std::make_unique<StorageService>(openKeyValueStore(), CredentialStore(QStringLiteral("Vexlora")));
        qCInfo(lcStorage) << "storage opened at" << instance->_store->fileName();
    }
    co_return instance.get();
}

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
        const auto json = readJson(keyServers);
        if (!json)
            return {};
        if (!json->is_array())
            throw FormatError(QStringLiteral("stored servers are not a list"));
        QList<ServerModel> servers;
        servers.reserve(qsizetype(json->size()));
        for (const Json &object : *json)
            servers.append(ServerModel::fromJson(object));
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
        return UserModel::fromJson(*json);
    } catch (const FormatError &e) {
        qCCritical(lcStorage) << "cannot read the stored user:" << e.message();
        return std::nullopt;
    }
}

AppSettings StorageService::getSettings() const
{
    try {
        const auto json = readJson(keyAppSettings);
        if (!json)
            return {};
        return AppSettings::fromJson(*json);
    } catch (const FormatError &e) {
        qCCritical(lcStorage) << "cannot read the stored settings:" << e.message();
        return {};
    }
}

void StorageService::flush(const QString &what)
{
    _store->sync();
    if (_store->status() != QSettings::NoError) {
        const QString message = QStringLiteral("cannot store %1: the settings file cannot be written (%2)")
                                    .arg(what, _store->fileName());
        qCCritical(lcStorage) << message;
        throw StorageError(message);
    }
}

void StorageService::writeText(const QString &key, const QByteArray &text)
{
    _store->setValue(key, QString::fromUtf8(text));
    flush(key);
}

void StorageService::removeKeys(const QStringList &keys)
{
    for (const QString &key : keys)
        _store->remove(key);
    flush(keys.join(u", "));
}

QCoro::Task<> StorageService::saveServers(QList<ServerModel> servers)
{
    Json array = Json::array();
    for (const ServerModel &server : servers)
        array.push_back(server.toJson());
    writeText(keyServers, JsonFields::toCompactText(array));
    qCInfo(lcStorage) << "servers stored:" << servers.size();
    co_return;
}

QCoro::Task<> StorageService::saveUserData(UserModel user)
{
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

QCoro::Task<std::optional<QString>> StorageService::getShortUuid() const
{
    try {
        co_return co_await _credentials.read(keyShortUuid);
    } catch (const StorageError &e) {
        qCCritical(lcStorage) << "cannot read the access key:" << e.message();
        co_return std::nullopt;
    }
}

QCoro::Task<> StorageService::saveShortUuid(QString key)
{
    try {
        co_await _credentials.write(keyShortUuid, std::move(key));
    } catch (const StorageError &e) {
        qCCritical(lcStorage) << "cannot store the access key:" << e.message();
        throw;
    }
}

QCoro::Task<> StorageService::deleteShortUuid()
{
    try {
        co_await _credentials.remove(keyShortUuid);
    } catch (const StorageError &e) {
        qCCritical(lcStorage) << "cannot remove the access key:" << e.message();
        throw;
    }
}

int StorageService::getLoginAttempts() const
{
    return _store->value(keyLoginAttempts, 0).toInt();
}

QCoro::Task<> StorageService::clearLockout()
{
    removeKeys({keyLoginAttempts, keyLockoutTime});
    co_return;
}

QCoro::Task<> StorageService::clearAll()
{
    co_await deleteShortUuid();
    removeKeys({keyUserData});
    removeKeys({keyServers});
    co_await clearLockout();
}

QCoro::Task<std::optional<QStringList>> StorageService::getStringList(QString key) const
{
    if (!_store->contains(key))
        co_return std::nullopt;
    co_return _store->value(key).toStringList();
}
