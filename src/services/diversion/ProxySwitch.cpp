#include "services/diversion/ProxySwitch.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "platform/CoreProcessControl.h"
#include "platform/SystemProxy.h"
#include "utils/JsonFields.h"
#include "utils/LogCategories.h"
#include "utils/Logger.h"
#include "utils/PrivateFiles.h"

namespace {
// Ends the current turn however the operation leaves.
class Turn
{
public:
    explicit Turn(std::function<void()> end) : _end(std::move(end)) {}
    ~Turn() { _end(); }
    Turn(const Turn &) = delete;
    Turn &operator=(const Turn &) = delete;

private:
    std::function<void()> _end;
};
} // namespace

ProxySwitch::ProxySwitch(SystemProxy &proxy, CoreProcessControl &control, QString backupPath, QObject *parent)
    : QObject(parent)
    , _proxy(proxy)
    , _control(control)
    , _backupPath(std::move(backupPath))
{
}

QString ProxySwitch::defaultFilePath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation))
        .filePath(QStringLiteral("proxy_backup.json"));
}

QCoro::Task<> ProxySwitch::waitForTurn()
{
    const quint64 ticket = _nextTicket++;
    while (_serving != ticket)
        co_await qCoro(this, &ProxySwitch::turnChanged);
}

void ProxySwitch::endTurn()
{
    ++_serving;
    emit turnChanged();
}

std::optional<ProxySwitch::Backup> ProxySwitch::readBackup() const
{
    QFile file(_backupPath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    try {
        const Json json = JsonFields::requireObject(JsonFields::parse(file.readAll()), "the proxy backup");
        Backup backup{json.at("owner_pid").get<qint64>(), JsonFields::requiredString(json, "owner_executable"), {}};
        if (json.contains("saved") && !json["saved"].is_null())
            backup.saved = json["saved"];
        backup.restorePending = JsonFields::boolean(json, "restore_pending", false);
        if (json.contains("restore_attempts") && json["restore_attempts"].is_number_integer())
            backup.restoreAttempts = json["restore_attempts"].get<int>();
        backup.abandoned = JsonFields::boolean(json, "abandoned", false);
        return backup;
    } catch (const std::exception &e) {
        qCWarning(lcXray) << "ignoring an unreadable proxy backup:" << e.what();
        return std::nullopt;
    }
}

ProxySwitch::Backup ProxySwitch::ownBackup() const
{
    return {QCoreApplication::applicationPid(), QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath(),
            _saved, _restorePending};
}

bool ProxySwitch::writeBackup(const Backup &backup) const
{
    Json json = Json::object();
    json["owner_pid"] = backup.ownerPid;
    json["owner_executable"] = JsonFields::toStd(backup.ownerExecutable);
    json["saved"] = backup.saved ? *backup.saved : Json(nullptr);
    if (backup.restorePending)
        json["restore_pending"] = true;
    if (backup.restoreAttempts > 0)
        json["restore_attempts"] = backup.restoreAttempts;
    if (backup.abandoned)
        json["abandoned"] = true;
    return PrivateFiles::write(_backupPath, JsonFields::toCompactText(json));
}

QCoro::Task<bool> ProxySwitch::switchOn()
{
    co_await waitForTurn();
    const Turn turn([this] { endTurn(); });
    if (!_on) {
        // A proxy already pointing at our ports is not the user's own: there is nothing
        // of theirs to keep, and switching back simply switches it off.
        const std::optional<bool> ours = co_await _proxy.isOwnProxyEnabled();
        const bool alreadyOurs = ours.value_or(false);
        if (alreadyOurs)
            _saved.reset();
        else
            _saved = co_await _proxy.saveState();
        if (!_saved && !alreadyOurs)
            Logger::warning(QStringLiteral("System proxy: the user's own proxy settings could not be read; "
                                           "switching off will not bring them back"));
        if (!writeBackup(ownBackup()))
            Logger::warning(QStringLiteral("System proxy: cannot keep a copy of the user's proxy settings in ") + _backupPath);
        // From here on the proxy may have changed, even if enabling fails part-way.
        _on = true;
    }
    co_return co_await _proxy.enableHttpAndSocksProxy();
}

void ProxySwitch::forgetSaved()
{
    _saved.reset();
    _on = false;
    _restorePending = false;
    QFile::remove(_backupPath);
}

QCoro::Task<bool> ProxySwitch::switchBack()
{
    co_await waitForTurn();
    const Turn turn([this] { endTurn(); });
    if (!_on) {
        qCDebug(lcXray) << "the proxy was not switched on by this run; leaving it as it is";
        co_return true;
    }
    const std::optional<bool> ours = co_await _proxy.isOwnProxyEnabled();
    if (!ours) {
        Logger::error(QStringLiteral("System proxy: the proxy settings cannot be read; the copy of the user's own "
                                     "is kept for the next try"));
        co_return false;
    }
    if (!*ours && !_restorePending) {
        Logger::info(QStringLiteral("System proxy: the proxy settings were changed while connected; they stay"));
        forgetSaved();
        co_return true;
    }
    const bool restored = co_await _proxy.switchBack(_saved);
    if (!restored) {
        Logger::error(QStringLiteral("System proxy: the user's own proxy settings are not confirmed back; the copy is "
                                     "kept for the next try"));
        _restorePending = true;
        writeBackup(ownBackup());
        co_return false;
    }
    forgetSaved();
    co_return true;
}

bool ProxySwitch::switchBackNow()
{
    if (!_on)
        return true;
    if (!_proxy.switchBackNow(_saved))
        return false;
    _saved.reset();
    _on = false;
    QFile::remove(_backupPath);
    return true;
}

QCoro::Task<> ProxySwitch::settle()
{
    co_await waitForTurn();
    endTurn();
}

QCoro::Task<> ProxySwitch::recoverAfterCrash()
{
    co_await waitForTurn();
    const Turn turn([this] { endTurn(); });
    if (_on)
        co_return;
    const std::optional<Backup> backup = readBackup();
    if (!backup) {
        QFile::remove(_backupPath);
        co_return;
    }
    const bool ownerRuns = backup->ownerPid != QCoreApplication::applicationPid()
        && _control.isRunningExecutable(backup->ownerPid, backup->ownerExecutable);
    if (ownerRuns) {
        qCInfo(lcXray) << "the proxy belongs to another running instance; leaving it";
        co_return;
    }
    // A proxy the user has changed since the crash is theirs now.
    const std::optional<bool> stillOurs = co_await _proxy.isOwnProxyEnabled();
    if (!stillOurs) {
        Logger::error(QStringLiteral("System proxy: the proxy settings cannot be read; the copy of the user's own "
                                     "is kept for the next start"));
        co_return;
    }
    if (backup->abandoned && !*stillOurs)
        co_return; // kept for the user to see, never forced over their settings again
    if (*stillOurs || backup->restorePending) {
        Logger::info(QStringLiteral("System proxy: an earlier run ended without switching the proxy back; restoring it"));
        const bool restored = co_await _proxy.switchBack(backup->saved);
        if (!restored) {
            Backup pending = *backup;
            pending.restorePending = true;
            pending.abandoned = false;
            ++pending.restoreAttempts;
            if (pending.restoreAttempts >= restoreStarts) {
                // Settings that cannot be confirmed are not forced at every start for good,
                // over whatever the user sets meanwhile.
                Logger::error(QStringLiteral("System proxy: the user's own proxy settings could not be confirmed back "
                                             "after %1 starts; the copy is kept in %2 but no longer put back")
                                  .arg(restoreStarts)
                                  .arg(_backupPath));
                pending.restorePending = false;
                pending.abandoned = true;
                writeBackup(pending);
                emit restoreAbandoned();
                co_return;
            }
            Logger::error(QStringLiteral("System proxy: the user's own proxy settings are not confirmed back; the copy "
                                         "is kept for the next start"));
            writeBackup(pending);
            co_return;
        }
    }
    QFile::remove(_backupPath);
}
