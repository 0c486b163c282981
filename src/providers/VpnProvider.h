#pragma once

#include <chrono>
#include <optional>

#include <QCoroTask>
#include <QObject>
#include <QTimer>

#include "models/ConnectFailure.h"
#include "models/CoreVersion.h"
#include "models/ServerModel.h"
#include "models/VpnStatus.h"
#include "providers/ConnectionHolder.h"

class SettingsService;
class TrafficStatsService;
class ProxyCore;

// The observable connection holder every screen connects, disconnects and watches
// through. One connect or disconnect runs at a time: a second request from a screen is
// refused, not queued; sign-out, expiry and exit wait for it (disconnectWhenIdle). Reads
// the routing settings when connecting and records the last server; routeChanged() tells
// the public address's holder (PublicAddressProvider) when to look again. Every change of the supervisor's status is
// announced at once; while connected, changed() also comes once a second so that
// durations advance. When the connection ends without being asked to (the core died),
// connectionLost() says why. changed() is the listener list; after dispose() nobody is
// notified. Runs on the event loop; the services must outlive it.
class VpnProvider : public QObject, public ConnectionHolder
{
    Q_OBJECT

public:
    struct Options
    {
        std::chrono::milliseconds redrawInterval{1000}; // while connected: durations advance
        std::chrono::milliseconds switchPause{1000};     // between the old server's stop and the new start
    };

    VpnProvider(ProxyCore &core, SettingsService &settings, Options options, QObject *parent = nullptr);
    VpnProvider(ProxyCore &core, SettingsService &settings, QObject *parent = nullptr)
        : VpnProvider(core, settings, Options(), parent)
    {
    }

    VpnStatus status() const override;
    bool isConnected() const { return status() == VpnStatus::connected; }
    bool isConnecting() const { return status() == VpnStatus::connecting; }
    bool isActionInProgress() const { return _isActionInProgress; }
    std::optional<ServerModel> currentServer() const;
    std::optional<QString> errorMessage() const; // the supervisor's English line, for the log
    // Why the last connect failed or the connection ended, as a code with its detail.
    std::optional<ConnectFailure> failure() const;
    std::optional<std::chrono::milliseconds> connectionDuration() const;
    // The core's name and version, once a connect has asked it.
    std::optional<CoreVersion> coreVersion() const;

    // True when connected. Refused (false) while another connect or disconnect runs.
    QCoro::Task<bool> connect(ServerModel server);
    // The supervisor's result; false when refused.
    QCoro::Task<bool> disconnect();
    QCoro::Task<bool> disconnectWhenIdle() override;
    // The same steps when the client mends a connection by itself: they announce no
    // request(), so that they do not cancel the mending they are part of.
    QCoro::Task<bool> reconnect(ServerModel server);
    // The core stopped and started again on the same server, in one busy period. False
    // when refused or when not connected.
    QCoro::Task<bool> restart();
    // Stops the connection the client mended, when mending gives up.
    QCoro::Task<bool> disconnectUnrequested();
    void dispose();
    // The settings screen's "clear cache": the core's leftover temporary folders.
    int clearCache();

    // The real traffic figures, running while connected; optional, must outlive the holder.
    void attachTrafficStats(TrafficStatsService *stats) { _stats = stats; }
    TrafficStatsService *trafficStats() const { return _stats; }

    // The user's words for why a connection ended by itself.
    static QString lostReason(const std::optional<ConnectFailure> &failure);

signals:
    void changed();
    void actionFinished();
    // The connection ended without a disconnect being asked for; `reason` in the user's words.
    void connectionLost(const QString &reason);
    // A connect someone asked for failed, or connected without the system proxy.
    void failed(const ConnectFailure &failure);
    // Someone asked for a connect or a disconnect (a user, a sign-out, the exit): whatever
    // the client meant to mend by itself is off. Also on dispose().
    void requested();
    // The route of the user's traffic changed: a connect (`connected`), a disconnect or
    // the loss of the connection. The public address is looked up again after it.
    void routeChanged(bool connected);
    // The user's own proxy settings could not be put back (they will be at the next try).
    void proxyNotRestored();
    // A connect to a REALITY server with an Xray older than such servers accept (the
    // connection is still tried).
    void coreOutdated(const CoreVersion &version);

private:
    // The supervisor's disconnect and what follows it; its result.
    QCoro::Task<bool> _disconnectSteps();
    QCoro::Task<bool> _connect(ServerModel server, bool requestedByUser);
    QCoro::Task<bool> _disconnect(bool requestedByUser);
    void notify();
    void onStatusChanged();
    bool beginAction(const QString &refusal);
    void finishAction();

    ProxyCore &_core;
    SettingsService &_settingsService;
    Options _options;
    bool _isActionInProgress = false;
    QTimer _statsTimer;
    VpnStatus _shownStatus = VpnStatus::disconnected;
    bool _isDisposed = false;
    TrafficStatsService *_stats = nullptr;
};
