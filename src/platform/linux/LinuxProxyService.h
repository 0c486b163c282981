#pragma once

#include <QHash>
#include <QString>

#include "platform/CommandRunner.h"
#include "platform/SystemProxy.h"
#include "platform/linux/GnomeProxySettings.h"

// The desktop's proxy settings on Linux: GNOME's (org.gnome.system.proxy, in-process
// through GIO) whenever its schema is installed, and KDE Plasma's (kioslaverc through
// kwriteconfig, then the KIO reload signal) when Plasma is the session. The KDE commands
// run with fixed argument lists. `runner` must outlive the service.
class LinuxProxyService : public SystemProxy
{
public:
    // `desktop` is the session's XDG_CURRENT_DESKTOP; `gnome` whether GNOME's proxy schema
    // is installed; `kwriteconfig` the tool found on the PATH (kwriteconfig6 or
    // kwriteconfig5), empty when missing. kreadconfig is expected beside kwriteconfig.
    LinuxProxyService(CommandRunner &runner, QString desktop, bool gnome, QString kwriteconfig);
    // For the running session.
    explicit LinuxProxyService(CommandRunner &runner);

    QCoro::Task<bool> enableHttpAndSocksProxy() override;
    QCoro::Task<bool> disableProxy() override;
    QCoro::Task<std::optional<bool>> isOwnProxyEnabled() override;
    // {"gnome": [{"schema", "key", "value"}...], "kde": {key: value}}, for the desktops in use.
    QCoro::Task<std::optional<Json>> saveState() override;
    QCoro::Task<bool> restoreState(Json saved) override;
    // Desktop by desktop: only a desktop whose settings still point at the client is
    // switched back and put back; one the user changed while connected keeps its
    // settings, and one saved by a run on another set of desktops that is not in use now
    // is left alone (it cannot be written, nor confirmed).
    QCoro::Task<bool> switchBack(std::optional<Json> saved) override;
    // The way out's last resort: GNOME's values written in process (GIO writes them at once
    // and syncs), KDE's through kwriteconfig, waited for.
    bool switchBackNow(const std::optional<Json> &saved) override;

private:
    // The writes that put `saved` back: GNOME's values and KDE commands. Throws on a saved
    // form that does not read.
    void restoreWrites(const Json &saved, QList<GnomeProxySettings::Value> &gnome, QList<QStringList> &commands) const;
    bool isPlasma() const;
    // Every GNOME proxy setting, "schema key" to its value as gsettings prints it.
    // Throws CommandError.
    QHash<QString, QString> gnomeValues() const;
    // Writes GNOME's values (if any) at once, then runs every KDE command in order; false
    // (and a log line) at the first failure.
    QCoro::Task<bool> writeAll(QList<GnomeProxySettings::Value> gnome, QList<QStringList> commands, QString failureMessage);
    // Asks running KIO workers to reread kioslaverc; best effort, there may be no session bus.
    QCoro::Task<> reloadKio();
    QStringList kdeWrite(const QString &key, const QString &value) const;
    QStringList kdeRead(const QString &key) const;
    // Whether each desktop's settings point at the client now; none when unreadable.
    std::optional<bool> gnomeIsOurs() const;
    QCoro::Task<std::optional<bool>> kdeIsOurs();
    // The current values of the keys the client writes, in saveState()'s form for one
    // desktop; none when unreadable.
    std::optional<Json> gnomeState() const;
    QCoro::Task<std::optional<Json>> kdeState();

    CommandRunner &_runner;
    QString _desktop;
    bool _gnome;
    QString _kwriteconfig;
    QString _kreadconfig;
};
