#pragma once

#include <QHash>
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
    // kreadconfig is expected beside kwriteconfig.
    LinuxProxyService(CommandRunner &runner, QString desktop, QString gsettings, QString kwriteconfig);
    // For the running session.
    explicit LinuxProxyService(CommandRunner &runner);

    QCoro::Task<bool> enableHttpAndSocksProxy() override;
    QCoro::Task<bool> disableProxy() override;
    QCoro::Task<bool> isOwnProxyEnabled() override;
    // {"gnome": [{"schema", "key", "value"}...], "kde": {key: value}}, for the desktops in use.
    QCoro::Task<std::optional<Json>> saveState() override;
    QCoro::Task<bool> restoreState(Json saved) override;

private:
    bool isPlasma() const;
    // Every GNOME proxy setting, "schema key" to its value as gsettings prints it.
    // Throws CommandError.
    QCoro::Task<QHash<QString, QString>> gnomeValues();
    // Runs every command in order; false (and a log line) at the first that fails.
    QCoro::Task<bool> runAll(QList<QStringList> commands, QString failureMessage);
    // Asks running KIO workers to reread kioslaverc; best effort, there may be no session bus.
    QCoro::Task<> reloadKio();
    QStringList kdeWrite(const QString &key, const QString &value) const;
    QStringList kdeRead(const QString &key) const;
    QStringList gset(const QString &schemaName, const QString &key, const QString &value) const;

    CommandRunner &_runner;
    QString _desktop;
    QString _gsettings;
    QString _kwriteconfig;
    QString _kreadconfig;
};
