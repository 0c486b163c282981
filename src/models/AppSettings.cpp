/*
 * Converts the user's settings to and from JSON and derives changed versions of them. Settings are
 * handled as values: the methods that change something return a modified copy and leave the
 * original as it was, so a caller has to keep the result. fromJson() and toJson() use the same set
 * of keys, and a new setting has to be added to both, and to copyWith() if it is to be changed
 * there.
 */
#include "models/AppSettings.h"

#include "utils/FormatError.h"
#include "utils/JsonFields.h"

// Rejects input that is not an object, then reads field by field with a fallback for most keys, so
// settings stored before a key existed can still be loaded.
AppSettings AppSettings::fromJson(const Json &object)
{
    JsonFields::requireObject(object, "settings");
    AppSettings s;
    s._splitTunneling = JsonFields::boolean(object, "split_tunneling", false);
    // Read after split_tunneling because its fallback depends on it: with split_tunneling true and
    // no split_mode the result is "russian_direct", with false it is "vpn_only".
    s._splitMode = JsonFields::string(object, "split_mode",
                                      s._splitTunneling ? QStringLiteral("russian_direct") : QStringLiteral("vpn_only"));
    // A missing or null list leaves the rules empty, while any other type that is not a list
    // throws. An exception from parsing a single rule is not caught here, so it fails the whole
    // load.
    if (const auto it = object.find("custom_rules"); it != object.end() && !it->is_null()) {
        if (!it->is_array())
            throw FormatError(QStringLiteral("\"custom_rules\" must be a list, got %1").arg(QLatin1String(it->type_name())));
        for (const Json &rule : *it)
            s._customRules.append(CustomRouteRule::fromJson(rule));
    }
    s._lastConnectedServerId = JsonFields::optionalString(object, "last_connected_server_id");
    s._splitTunnelApps = JsonFields::textList(object, "split_tunnel_apps");
    s._notifications = JsonFields::boolean(object, "notifications_enabled", true);
    s._language = JsonFields::string(object, "language", QStringLiteral("ru"));
    s._darkMode = JsonFields::boolean(object, "dark_mode", true);
    s._autoConnect = JsonFields::boolean(object, "auto_connect", false);
    s._dnsServer = JsonFields::string(object, "dns_server", QStringLiteral("1.1.1.1"));
    s._showStatistics = JsonFields::boolean(object, "show_statistics", true);
    s._switchToWorkingServer = JsonFields::boolean(object, "switch_to_working_server", true);
    s._blockWithoutVpn = JsonFields::boolean(object, "block_without_vpn", false);
    s._blockAlways = JsonFields::boolean(object, "block_always", false);
    s._lanAccess = JsonFields::boolean(object, "lan_access", true);
    s._wholeSystem = JsonFields::boolean(object, "whole_system", false);
    s._theme = JsonFields::string(object, "theme", QStringLiteral("system"));
    return s;
}

Json AppSettings::toJson() const
{
    Json object = Json::object();
    object["split_tunneling"] = _splitTunneling;
    // The key is left out when no server is remembered, rather than written as null.
    if (_lastConnectedServerId)
        object["last_connected_server_id"] = JsonFields::toStd(*_lastConnectedServerId);
    // Created explicitly as an array, since a default Json is null: with no apps the output is []
    // and not null. The rules below follow the same pattern.
    Json apps = Json::array();
    for (const QString &app : _splitTunnelApps)
        apps.push_back(JsonFields::toStd(app));
    object["split_tunnel_apps"] = std::move(apps);
    object["notifications_enabled"] = _notifications;
    object["language"] = JsonFields::toStd(_language);
    object["dark_mode"] = _darkMode;
    object["split_mode"] = JsonFields::toStd(_splitMode);
    Json rules = Json::array();
    for (const CustomRouteRule &rule : _customRules)
        rules.push_back(rule.toJson());
    object["custom_rules"] = std::move(rules);
    object["auto_connect"] = _autoConnect;
    object["dns_server"] = JsonFields::toStd(_dnsServer);
    object["show_statistics"] = _showStatistics;
    object["switch_to_working_server"] = _switchToWorkingServer;
    object["theme"] = JsonFields::toStd(_theme);
    object["block_without_vpn"] = _blockWithoutVpn;
    object["block_always"] = _blockAlways;
    object["lan_access"] = _lanAccess;
    object["whole_system"] = _wholeSystem;
    return object;
}

AppSettings AppSettings::freshInstall(const QStringList &uiLanguages)
{
    AppSettings s;
    // Only the first, preferred language counts: "en-US" before "ru-RU" selects English, while
    // "ru-RU" before "en-US" keeps the default language, as does an empty list.
    if (!uiLanguages.isEmpty() && uiLanguages.first().startsWith(QLatin1String("en")))
        s._language = QStringLiteral("en");
    return s;
}

AppSettings AppSettings::copyWith(const Changes &changes) const
{
    // Starts from a full copy, so whatever the changes do not mention keeps its value. Changes
    // holding only a theme give the same settings with another theme.
    AppSettings s = *this;
    s._autoConnect = changes.autoConnect.value_or(_autoConnect);
    s._customRules = changes.customRules.value_or(_customRules);
    s._dnsServer = changes.dnsServer.value_or(_dnsServer);
    s._language = changes.language.value_or(_language);
    // The field is itself optional, so an absent change means "keep" and not "clear": this method
    // can replace a remembered server but not forget it.
    if (changes.lastConnectedServerId)
        s._lastConnectedServerId = changes.lastConnectedServerId;
    s._notifications = changes.notifications.value_or(_notifications);
    s._showStatistics = changes.showStatistics.value_or(_showStatistics);
    s._switchToWorkingServer = changes.switchToWorkingServer.value_or(_switchToWorkingServer);
    s._blockWithoutVpn = changes.blockWithoutVpn.value_or(_blockWithoutVpn);
    s._blockAlways = changes.blockAlways.value_or(_blockAlways);
    s._lanAccess = changes.lanAccess.value_or(_lanAccess);
    s._wholeSystem = changes.wholeSystem.value_or(_wholeSystem);
    s._splitMode = changes.splitMode.value_or(_splitMode);
    s._splitTunneling = changes.splitTunneling.value_or(_splitTunneling);
    s._theme = changes.theme.value_or(_theme);
    return s;
}

AppSettings AppSettings::addCustomRule(const CustomRouteRule &rule) const
{
    // A rule equal to one already held is not added twice; the caller gets an unchanged copy. New
    // rules go to the end, so the existing order is kept.
    if (_customRules.contains(rule))
        return *this;
    AppSettings s = *this;
    s._customRules.append(rule);
    return s;
}

AppSettings AppSettings::removeCustomRule(const CustomRouteRule &rule) const
{
    AppSettings s = *this;
    // Takes out every rule equal to the given one; when none is, the copy equals the original
    // list.
    s._customRules.removeAll(rule);
    return s;
}

// Gives the apps and custom rules as counts, not contents, and prints an unset server id as
// "null".
QString AppSettings::toString() const
{
    const auto text = [](bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); };
    return QStringLiteral("AppSettings(splitTunneling: ") + text(_splitTunneling) + QStringLiteral(", splitMode: ")
        + _splitMode + QStringLiteral(", lastServerId: ") + _lastConnectedServerId.value_or(QStringLiteral("null"))
        + QStringLiteral(", splitTunnelApps: ") + QString::number(_splitTunnelApps.size())
        + QStringLiteral(", customRules: ") + QString::number(_customRules.size())
        + QStringLiteral(", notifications: ") + text(_notifications) + QStringLiteral(", language: ") + _language
        + QStringLiteral(", darkMode: ") + text(_darkMode) + u')';
}

bool AppSettings::operator==(const AppSettings &o) const
{
    return _splitTunneling == o._splitTunneling && _lastConnectedServerId == o._lastConnectedServerId
        && _splitTunnelApps.size() == o._splitTunnelApps.size() && _customRules.size() == o._customRules.size()
        && _notifications == o._notifications && _language == o._language && _darkMode == o._darkMode
        && _splitMode == o._splitMode;
}

// Hashes the same values that operator== compares, so equal settings get equal hashes. A field
// added to the hash must also be compared there, or two equal objects could hash differently.
size_t qHash(const AppSettings &s, size_t seed) noexcept
{
    // Whether an id is set is hashed apart from its text, because an unset id is replaced by an
    // empty string here and would otherwise hash like an id that is set but empty.
    seed = qHashMulti(seed, s.splitTunneling(), s.lastConnectedServerId().has_value(),
                      s.lastConnectedServerId().value_or(QString()));
    return qHashMulti(seed, s.splitTunnelApps().size(), s.customRules().size(), s.notifications(), s.language(),
                      s.darkMode(), s.splitMode());
}
