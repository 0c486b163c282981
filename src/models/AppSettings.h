#pragma once

#include <optional>

#include <QList>
#include <QString>
#include <QStringList>

#include "models/routing/CustomRouteRule.h"
#include "models/routing/SplitMode.h"
#include "utils/Json.h"

// The user's preferences. A value: every change makes a new record.
class AppSettings
{
public:
    // Values copyWith may replace; an unset value keeps the old one.
    struct Changes
    {
        std::optional<bool> autoConnect;
        std::optional<bool> blockAlways;
        std::optional<bool> blockWithoutVpn;
        std::optional<QList<CustomRouteRule>> customRules;
        std::optional<QString> dnsServer;
        std::optional<QString> language;
        std::optional<bool> lanAccess;
        std::optional<QString> lastConnectedServerId;
        std::optional<bool> notifications;
        std::optional<bool> showStatistics;
        std::optional<QString> splitMode;
        std::optional<bool> splitTunneling;
        std::optional<bool> switchToWorkingServer;
        std::optional<QString> theme;
        std::optional<bool> wholeSystem;
    };

    AppSettings() = default; // the defaults

    // The defaults of a fresh install: English on a desktop whose interface language is
    // English (`uiLanguages`, most wanted first, as QLocale gives them), else Russian.
    static AppSettings freshInstall(const QStringList &uiLanguages);

    // Throws FormatError on a value of the wrong type.
    static AppSettings fromJson(const Json &object);
    Json toJson() const;

    AppSettings copyWith(const Changes &changes = {}) const;
    // This record unchanged when an equal rule is already there, else a copy with the rule appended.
    AppSettings addCustomRule(const CustomRouteRule &rule) const;
    // A copy without every rule equal to `rule`.
    AppSettings removeCustomRule(const CustomRouteRule &rule) const;

    bool splitTunneling() const { return _splitTunneling; }
    const std::optional<QString> &lastConnectedServerId() const { return _lastConnectedServerId; }
    const QStringList &splitTunnelApps() const { return _splitTunnelApps; }
    bool notifications() const { return _notifications; }
    const QString &language() const { return _language; }
    // Stored as it was read; it governs nothing (the look follows `theme`).
    bool darkMode() const { return _darkMode; }
    // "system" (the desktop's colour scheme), "light" or "dark", as stored.
    const QString &theme() const { return _theme; }
    const QString &splitMode() const { return _splitMode; } // the text as stored
    SplitMode splitModeValue() const { return splitModeFromText(_splitMode); }
    const QList<CustomRouteRule> &customRules() const { return _customRules; }
    bool autoConnect() const { return _autoConnect; }
    const QString &dnsServer() const { return _dnsServer; }
    bool showStatistics() const { return _showStatistics; }
    // A connected server out of reach while the network works is left for the fastest
    // working one by itself.
    bool switchToWorkingServer() const { return _switchToWorkingServer; }
    // The kill switch: nothing leaves the machine outside the tunnel while connecting,
    // connected or mending; with blockAlways also while disconnected.
    bool blockWithoutVpn() const { return _blockWithoutVpn; }
    bool blockAlways() const { return _blockAlways; }
    // The local networks stay reachable under the kill switch and outside whole-system mode.
    bool lanAccess() const { return _lanAccess; }
    // Every program's traffic through the core ("Весь трафик системы"), not only what
    // follows the system proxy.
    bool wholeSystem() const { return _wholeSystem; }

    QString toString() const;

    // Over splitTunneling, lastConnectedServerId, the number of apps, the number of
    // rules, notifications, language, darkMode and splitMode. The lists count by length
    // only; autoConnect, dnsServer and showStatistics take no part.
    bool operator==(const AppSettings &other) const;

private:
    bool _splitTunneling = false;
    std::optional<QString> _lastConnectedServerId;
    QStringList _splitTunnelApps;
    bool _notifications = true;
    QString _language = QStringLiteral("ru");
    bool _darkMode = true;
    QString _splitMode = QStringLiteral("vpn_only");
    QList<CustomRouteRule> _customRules;
    bool _autoConnect = false;
    QString _dnsServer = QStringLiteral("1.1.1.1");
    bool _showStatistics = true;
    bool _switchToWorkingServer = true;
    bool _blockWithoutVpn = false;
    bool _blockAlways = false;
    bool _lanAccess = true;
    bool _wholeSystem = false;
    QString _theme = QStringLiteral("system");
};

size_t qHash(const AppSettings &settings, size_t seed = 0) noexcept;
