#pragma once

#include <optional>

#include <QString>
#include <QStringList>

#include "platform/SystemProxy.h"

class CommandRunner;

// The current Windows user's proxy through WinINet's per-connection options, in process:
// the LAN settings and every dial-up or VPN entry change together, and running programs
// are told (INTERNET_OPTION_SETTINGS_CHANGED, then INTERNET_OPTION_REFRESH, which Wine
// refuses: a warning only). The saved state is the whole of it: flags (direct, proxy,
// auto-config script, auto-detect), server, bypass list and auto-config URL.
class WinInetProxy : public SystemProxy
{
public:
    static const QString proxyServerValue; // "http=127.0.0.1:10809;https=...;socks=127.0.0.1:10808"
    static const QString bypassValue;      // "<local>" and the loopback and private ranges

    // The runner is not used: nothing here runs a program.
    explicit WinInetProxy(CommandRunner &) {}
    WinInetProxy() = default;

    QCoro::Task<bool> enableHttpAndSocksProxy() override;
    QCoro::Task<bool> disableProxy() override;
    QCoro::Task<std::optional<bool>> isOwnProxyEnabled() override;
    // {"wininet": {"<connection, empty for LAN>": {"flags", "server", "bypass", "autoConfigUrl"}}}
    QCoro::Task<std::optional<Json>> saveState() override;
    // Also takes the state an earlier version saved from the registry
    // ({"ProxyEnable", "ProxyServer", "AutoDetect"}).
    QCoro::Task<bool> restoreState(Json saved) override;
    // Connection by connection, only those still pointing at the client, each read back
    // (the four options the client writes); either saved form.
    QCoro::Task<bool> switchBack(std::optional<Json> saved) override;

    bool switchBackNow(const std::optional<Json> &saved) override;

    // The same, synchronously.
    static bool disableNow();
    static bool restoreNow(const Json &saved);
};
