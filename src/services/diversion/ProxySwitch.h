#pragma once

#include <optional>

#include <QCoroTask>
#include <QObject>
#include <QString>

#include "utils/Json.h"

class CoreProcessControl;
class SystemProxy;

// Switches the system proxy to the core and back without losing the user's own proxy.
// Before the first change it saves the user's values in a backup file, so that a crashed
// run can still put them back at the next start. Switching back happens only when this
// client switched the proxy on: a run that never did (a failed attempt, a second
// instance) leaves the proxy alone. The copy goes only once the settings, read back, are
// the user's again (or the user has changed them since: theirs stay); until then it is
// kept, and the next switch-back or start tries again. Operations run one at a time, in
// the order called, and never throw. `proxy` and `control` must outlive it.
class ProxySwitch : public QObject
{
    Q_OBJECT

public:
    ProxySwitch(SystemProxy &proxy, CoreProcessControl &control, QString backupPath, QObject *parent = nullptr);

    // "proxy_backup.json" in the client's per-user data folder.
    static QString defaultFilePath();

    // Saves the user's settings (once per switch-on), then points the proxy at the core.
    // The result is that of enabling.
    QCoro::Task<bool> switchOn();
    // When this run switched the proxy on: switches it off and puts the user's settings
    // back, unless the user has set their own meanwhile. True when there was nothing to do,
    // when the settings read back are the user's, or when the user's changes stay; false
    // when they could not be put back or read (the copy stays for the next try).
    QCoro::Task<bool> switchBack();
    // Start-up: when a crashed run of this client left its proxy on, puts the user's
    // settings back; the copy stays until they read back as the user's, for at most
    // `restoreStarts` starts: then it is kept but no longer forced over the user's
    // settings (restoreAbandoned(), once). A backup of a running instance is left alone.
    QCoro::Task<> recoverAfterCrash();
    static constexpr int restoreStarts = 3;
    // Resolves once every operation started before it has finished: the way out waits
    // here, so that it never ends a process half-way through the user's settings.
    QCoro::Task<> settle();
    // The desktop session is ending and the process with it: when this run switched the
    // proxy on, puts the user's settings back synchronously, whatever operation is under
    // way. True when there was nothing to do or everything was written; false also where
    // the platform has no synchronous path (then the backup file stays for the next start).
    bool switchBackNow();

    bool isOn() const { return _on; }

signals:
    void turnChanged();
    // The user's settings could not be confirmed back after restoreStarts starts: the
    // user should look at them ("Не удалось вернуть настройки прокси — проверьте их в
    // настройках системы").
    void restoreAbandoned();

private:
    struct Backup
    {
        qint64 ownerPid = 0;
        QString ownerExecutable;
        std::optional<Json> saved;
        // A switch-back began and did not finish: the settings are no longer ours, but
        // not the user's either, so the copy is put back whatever they read now.
        bool restorePending = false;
        int restoreAttempts = 0; // starts that tried to put the copy back and could not confirm it
        bool abandoned = false;  // no longer forced (kept for the user to see)
    };

    QCoro::Task<> waitForTurn();
    void endTurn();
    void forgetSaved();
    std::optional<Backup> readBackup() const;
    bool writeBackup(const Backup &backup) const;
    // This run's copy of the user's settings, as the backup file keeps it.
    Backup ownBackup() const;

    SystemProxy &_proxy;
    CoreProcessControl &_control;
    QString _backupPath;
    bool _on = false;
    bool _restorePending = false;
    std::optional<Json> _saved;
    quint64 _nextTicket = 0;
    quint64 _serving = 0;
};
