#pragma once

#include <QCoroTask>
#include <QObject>

class ProtectionHelper;
class SettingsService;
class VpnProvider;

// The kill switch as the screens see it, from what the privileged helper holds: off,
// guarding (a connection stands behind the block), blocked (nothing leaves until the VPN
// connects again: the core died, the server stopped answering, mending gave up, or a
// crashed run left it) or interrupted (the helper ended while it held the block: the
// kernel removed its tables with it, so traffic flows again, unprotected). A disconnect
// someone asked for lifts the block unless "Всегда" is chosen; with "Всегда" it is held
// also while disconnected and across restarts of the client. changed() after each change.
class ProtectionProvider : public QObject
{
    Q_OBJECT

public:
    enum class State { off, guarding, blocked, interrupted };

    ProtectionProvider(ProtectionHelper &helper, SettingsService &settings, VpnProvider &connection,
                       QObject *parent = nullptr);

    // Whether this system has the helper (the settings offer the two modes only then).
    bool isAvailable() const;
    State state() const { return _state; }

    // Start-up: a block left by an earlier run is found (and offered a way back); with
    // "Всегда" one is made when none is there.
    QCoro::Task<> start();
    // "Отключить блокировку": the block goes now, whatever the setting.
    QCoro::Task<bool> lift();
    // The way out: the block goes unless "Всегда" keeps it.
    QCoro::Task<> leave();

signals:
    void changed();

private:
    QCoro::Task<> refresh();
    QCoro::Task<> afterAction();
    // Nothing leaves but the local networks (with LAN access) until a connection stands.
    QCoro::Task<> holdClosed();
    void setState(State state);

    ProtectionHelper &_helper;
    SettingsService &_settings;
    VpnProvider &_connection;
    State _state = State::off;
    bool _requested = false; // someone asked for the connection's current action
};
