#pragma once

#include <QString>

#include "platform/CommandRunner.h"
#include "platform/SystemProxy.h"

// The desktop's proxy settings on Linux: GNOME's (org.gnome.system.proxy through
// `gsettings`) always, and KDE Plasma's (kioslaverc through kwriteconfig, then the KIO
// reload signal) when Plasma is the session. Only commands are run, each with a fixed
// argument list. `runner` must outlive the service.
class LinuxProxyService : public SystemProxy
{
public:
    // `desktop` is the session's XDG_CURRENT_DESKTOP; `gsettings` and `kwriteconfig` the
    // tools found on the PATH (kwriteconfig6 or kwriteconfig5), empty when missing.
    LinuxProxyService(CommandRunner &runner, QString desktop, QString gsettings, QString kwriteconfig)
        : _runner(runner), _desktop(std::move(desktop)), _gsettings(std::move(gsettings)),
          _kwriteconfig(std::move(kwriteconfig))
    {
    }
    // For the running session.
    explicit LinuxProxyService(CommandRunner &runner);

    QCoro::Task<bool> enableHttpAndSocksProxy() override;
    QCoro::Task<bool> disableProxy() override;
    QCoro::Task<bool> isOwnProxyEnabled() override;

private:
    bool isPlasma() const;
    // Runs every command in order; false (and a log line) at the first that fails.
    QCoro::Task<bool> runAll(QList<QStringList> commands, QString failureMessage);
    QList<QStringList> kdeCommands(bool enable) const;
    QStringList gset(const QString &schemaName, const char *key, const QString &value) const;

    CommandRunner &_runner;
    QString _desktop;
    QString _gsettings;
    QString _kwriteconfig;
};
