#pragma once

#include <optional>

#include <QString>

#include "platform/CommandRunner.h"
#include "platform/SystemProxy.h"

// The current Windows user's proxy settings, changed only through the `reg` tool and
// one PowerShell call (never the registry API), so that it builds and is tested on every
// platform with a fake runner. `runner` must outlive the service.
class WindowsProxyService : public SystemProxy
{
public:
    static const QString registryKey;
    static const QString proxyServerValue; // "http=127.0.0.1:10809;https=...;socks=127.0.0.1:10808"

    explicit WindowsProxyService(CommandRunner &runner) : _runner(runner) {}

    QCoro::Task<bool> enableHttpAndSocksProxy() override;
    QCoro::Task<bool> disableProxy() override;
    QCoro::Task<bool> isOwnProxyEnabled() override;
    // {"ProxyEnable": {"type", "data"} or null when absent, "ProxyServer": ..., "AutoDetect": ...}
    QCoro::Task<std::optional<Json>> saveState() override;
    // Writes back the values that existed; values that did not stay as disableProxy() left them.
    QCoro::Task<bool> restoreState(Json saved) override;

    // True when ProxyEnable reads 1.
    QCoro::Task<bool> isProxyEnabled();
    // The ProxyServer text, none when it is not set.
    QCoro::Task<std::optional<QString>> getCurrentProxy();
    // Tells running programs that the internet settings changed. Never fails.
    QCoro::Task<> _notifyProxyChange();

    static const QString notifyScript;

private:
    QCoro::Task<CommandResult> reg(QStringList arguments);

    CommandRunner &_runner;
};
