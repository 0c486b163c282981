/*
 * Carries a preference change along one path: a setter copies the current record with its own
 * field replaced, apply() adds a failure log that names the operation, and updateSettings() swaps
 * the record, waits for the write and notifies. The setter's own log line comes after that wait,
 * so it appears only for a change that was stored. Start at login stays off this path: it goes to
 * the desktop without touching the record, and shares only the signal and the disposed flag.
 */
#include "services/SettingsService.h"

#include "platform/AutoStart.h"
#include "services/StorageError.h"
#include "services/StorageService.h"
#include "utils/LogCategories.h"
#include "utils/Logger.h"

namespace {
QString boolText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }
QString enabledText(bool value) { return value ? QStringLiteral("enabled") : QStringLiteral("disabled"); }
} // namespace

// The record is read from storage during construction, so settings() is usable as soon as the
// object exists; no changed() is sent for this first load.
SettingsService::SettingsService(StorageService &storage, QObject *parent)
    : QObject(parent)
    , _storage(storage)
    , _settings(storage.getSettings())
{
    qCInfo(lcSettings).noquote() << "Settings loaded:" << _settings.toString();
}

QCoro::Task<> SettingsService::updateSettings(AppSettings settings)
{
    // Must stay ahead of the wait. A QCoro task runs at once up to its first suspension, so after
    // setTheme("dark") a setLanguage("en") made during the write copies a record that is already
    // dark; swapped later, its copy would bring the old theme back.
    _settings = settings;
    try {
        co_await _storage.saveSettings(settings);
    } catch (const StorageError &e) {
        qCCritical(lcSettings) << "Failed to save settings:" << e.message();
        throw;
    }
    // Logs the parameter, since a later change may have replaced _settings during the wait.
    qCInfo(lcSettings).noquote() << QStringLiteral("Settings updated: splitTunneling=%1, splitMode=%2, language=%3, darkMode=%4")
                                        .arg(boolText(settings.splitTunneling()), settings.splitMode(),
                                             settings.language(), boolText(settings.darkMode()));
    // Checked after the wait, so a dispose() made while the write was pending still silences the
    // signal. The service has to exist until the task ends.
    if (!_disposed)
        emit changed();
}

// `operation` is a bare pointer read after the wait, so it must stay valid until then; the setters
// pass string literals. Exceptions other than StorageError pass through without a log line.
QCoro::Task<> SettingsService::apply(AppSettings settings, const char *operation)
{
    try {
        co_await updateSettings(std::move(settings));
    } catch (const StorageError &e) {
        qCCritical(lcSettings) << operation << "failed:" << e.message();
        throw;
    }
}

QCoro::Task<> SettingsService::setSplitMode(SplitMode mode)
{
    const QString text = splitModeText(mode);
    // Derived from the mode: vpnOnly gives false, any other mode true. Both fields travel in one
    // record, so a single write and signal keep them in step.
    const bool splitTunneling = mode != SplitMode::vpnOnly;
    co_await apply(_settings.copyWith({.splitMode = text, .splitTunneling = splitTunneling}), "setSplitMode");
    qCInfo(lcSettings).noquote() << QStringLiteral("Split mode changed: %1 (splitTunneling=%2)").arg(text, boolText(splitTunneling));
}

QCoro::Task<> SettingsService::setLastConnectedServer(QString serverId)
{
    co_await apply(_settings.copyWith({.lastConnectedServerId = serverId}), "setLastConnectedServer");
    qCInfo(lcSettings).noquote() << "Last connected server set:" << serverId;
}

QCoro::Task<> SettingsService::setShowStatistics(bool value)
{
    co_await apply(_settings.copyWith({.showStatistics = value}), "setShowStatistics");
    Logger::info(QStringLiteral("Show statistics ") + enabledText(value));
}

QCoro::Task<> SettingsService::setSwitchToWorkingServer(bool value)
{
    co_await apply(_settings.copyWith({.switchToWorkingServer = value}), "setSwitchToWorkingServer");
    Logger::info(QStringLiteral("Switching to a working server ") + enabledText(value));
}

QCoro::Task<> SettingsService::setBlockWithoutVpn(bool value)
{
    co_await apply(_settings.copyWith({.blockWithoutVpn = value}), "setBlockWithoutVpn");
    Logger::info(QStringLiteral("Blocking the internet without the VPN ") + enabledText(value));
}

QCoro::Task<> SettingsService::setBlockAlways(bool value)
{
    co_await apply(_settings.copyWith({.blockAlways = value}), "setBlockAlways");
    Logger::info(QStringLiteral("Blocking also while disconnected ") + enabledText(value));
}

QCoro::Task<> SettingsService::setLanAccess(bool value)
{
    co_await apply(_settings.copyWith({.lanAccess = value}), "setLanAccess");
    Logger::info(QStringLiteral("Local network access ") + enabledText(value));
}

QCoro::Task<> SettingsService::setWholeSystem(bool value)
{
    co_await apply(_settings.copyWith({.wholeSystem = value}), "setWholeSystem");
    Logger::info(QStringLiteral("Whole-system mode ") + enabledText(value));
}

QCoro::Task<> SettingsService::setTrafficMode(QString mode)
{
    // Only the exact text "whole_system" turns the mode on; anything else, "system_proxy"
    // included, turns it off. A failure is logged under setWholeSystem.
    co_await setWholeSystem(mode == u"whole_system");
}

QCoro::Task<> SettingsService::setAutoConnect(bool value)
{
    co_await apply(_settings.copyWith({.autoConnect = value}), "setAutoConnect");
    Logger::info(QStringLiteral("Auto-connect ") + enabledText(value));
}

QCoro::Task<> SettingsService::setNotifications(bool value)
{
    co_await apply(_settings.copyWith({.notifications = value}), "setNotifications");
    Logger::info(QStringLiteral("Notifications ") + enabledText(value));
}

QCoro::Task<> SettingsService::setTheme(QString value)
{
    co_await apply(_settings.copyWith({.theme = value}), "setTheme");
    Logger::info(QStringLiteral("Theme: ") + value);
}

QCoro::Task<> SettingsService::setLanguage(QString value)
{
    co_await apply(_settings.copyWith({.language = value}), "setLanguage");
    Logger::info(QStringLiteral("Language: ") + value);
}

QCoro::Task<> SettingsService::setDnsServer(QString value)
{
    co_await apply(_settings.copyWith({.dnsServer = value}), "setDnsServer");
    Logger::info(QStringLiteral("DNS server changed to: ") + value);
}

QCoro::Task<> SettingsService::addCustomRouteRule(CustomRouteRule rule)
{
    const AppSettings updated = _settings.addCustomRule(rule);
    // An unchanged count marks a duplicate: with 3 rules, a new one gives 4 and is saved, an equal
    // one leaves 3 and ends here.
    if (updated.customRules().size() == _settings.customRules().size()) {
        qCDebug(lcSettings).noquote() << "Custom route rule already exists:" << rule.toString();
        co_return;
    }
    co_await apply(updated, "addCustomRouteRule");
    // One arg() call with all three texts substitutes in a single pass, so a "%1" inside the
    // rule's value stays as it is.
    qCInfo(lcSettings).noquote() << QStringLiteral("Custom route rule added: type=%1, action=%2, value=%3")
                                        .arg(customRuleTypeText(rule.type), customRuleActionText(rule.action), rule.value);
}

QCoro::Task<> SettingsService::removeCustomRouteRule(CustomRouteRule rule)
{
    co_await apply(_settings.removeCustomRule(rule), "removeCustomRouteRule");
    qCInfo(lcSettings).noquote() << "Custom route rule removed:" << rule.toString();
}

bool SettingsService::startsAtLogin() const
{
    // Asked of the desktop on each call, nothing is cached; without an AutoStart the answer is
    // false.
    return _autoStart && _autoStart->isEnabled();
}

bool SettingsService::setStartAtLogin(bool value)
{
    if (!_autoStart || !_autoStart->setEnabled(value))
        return false;
    // Settings() is the same as before here, so a listener has to ask startsAtLogin() to see what
    // changed.
    if (!_disposed)
        emit changed();
    return true;
}
