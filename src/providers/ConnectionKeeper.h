#pragma once

#include <functional>

#include <chrono>
#include <deque>
#include <optional>

#include <QCoroTask>
#include <QList>
#include <QObject>

#include "models/ServerModel.h"

class ServerProvider;
class SystemEvents;
class TunnelHealth;
class VpnProvider;

// Keeps a standing connection working without the user: watches its health while it is
// up, reconnects to the same server when the core dies (at once, then after the delays
// given), and after a resume or a network change checks the tunnel and restarts the core
// when the check fails. Automatic reconnects are limited per time window; past the limit,
// or after the last failed attempt, it stops and says why, and the proxy is the user's
// own. A connect or disconnect that someone asked for (the user, a sign-out, the expiry,
// the exit) cancels everything pending. Runs on the event loop; the holders and the
// events must outlive it.
class ConnectionKeeper : public QObject
{
    Q_OBJECT

public:
    struct Options
    {
        Options() {}
        // One attempt after each delay, counted from the loss or the previous failure.
        QList<std::chrono::milliseconds> reconnectDelays{std::chrono::milliseconds(0), std::chrono::milliseconds(2000),
                                                         std::chrono::milliseconds(5000)};
        int reconnectLimit = 5;
        std::chrono::milliseconds limitWindow{std::chrono::minutes(5)};
        // Whether a server out of reach is left for the fastest working one by itself (the
        // user's setting); none: never.
        std::function<bool()> switchAllowed;
        int switchLimit = 3; // switches by itself within switchWindow, then it stays
        std::chrono::milliseconds switchWindow{std::chrono::minutes(10)};
    };

    ConnectionKeeper(VpnProvider &connection, ServerProvider &servers, TunnelHealth &health, SystemEvents *events,
                     Options options = Options(), QObject *parent = nullptr);

    TunnelHealth &health() const { return _health; }
    // A reconnect is pending or under way.
    bool isReconnecting() const { return _reconnecting; }

    // The fastest measured server other than the connected one, if any.
    std::optional<ServerModel> fastestOtherServer() const;
    // Selects it and connects to it, as the user asked; false when there is none or the
    // connect failed or was refused.
    QCoro::Task<bool> switchToFastestServer();

signals:
    void changed();
    // `region` names the server.
    void reconnected(const QString &region);
    // Mending stopped; `reason` in the user's words. The connection stays down.
    void gaveUp(const QString &reason);
    // The health check found the server out of reach while the network works.
    void serverUnreachable(const QString &region);
    // Out of reach for two checks in a row, the server `from` was left for `to`, the
    // fastest one measured working, which is now the selected server.
    void switchedServer(const QString &from, const QString &to);

private:
    void onConnectionChanged();
    void onConnectionLost();
    void onHealthChanged();
    void onSystemEvent(const QString &what);
    void cancel();
    bool takeAttempt();
    void setReconnecting(bool on);
    // Reconnects came too often: says so in the log and to the listeners.
    void giveUpForTooMany();
    QString notMendedText() const;
    QCoro::Task<> _reconnect(quint64 generation, ServerModel server);
    QCoro::Task<> _verifyAfterEvent(quint64 generation);
    QCoro::Task<> _switchAway(quint64 generation);
    bool takeSwitch();

    VpnProvider &_connection;
    ServerProvider &_servers;
    TunnelHealth &_health;
    Options _options;
    std::optional<ServerModel> _server; // of the standing connection, kept past its loss
    std::deque<std::chrono::steady_clock::time_point> _attempts; // within the window
    std::deque<std::chrono::steady_clock::time_point> _switches; // by itself, within switchWindow
    quint64 _generation = 0; // a new one on each cancel
    bool _reconnecting = false;
    bool _restarting = false;
    bool _verifying = false;
    bool _switching = false;
    int _shownState = 0; // the health state at the last notice
};
