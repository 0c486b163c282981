#pragma once

#include <chrono>
#include <optional>

#include <QCoroTask>
#include <QObject>
#include <QString>

#include "models/ConnectFailure.h"
#include "models/CoreVersion.h"
#include "models/RoutingPlan.h"
#include "models/ServerModel.h"
#include "models/VpnStatus.h"

// The proxy core as the connection holder, the session and the way out know it: it
// connects to one server with a routing plan, disconnects, and says where it stands.
// One connect or disconnect at a time is the caller's business; statusChanged() comes
// after every change of status(), and a standing connection that ends by itself moves to
// error. Everything runs on the event loop.
class ProxyCore : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // True when connected. Refused (false, nothing changed) while connecting or connected.
    virtual QCoro::Task<bool> connect(ServerModel server, RoutingPlan plan) = 0;
    QCoro::Task<bool> connect(ServerModel server, QList<CustomRouteRule> customRules, QString dnsServer,
                              SplitMode splitMode)
    {
        return connect(std::move(server), RoutingPlan{splitMode, std::move(customRules), std::move(dnsServer)});
    }
    // True when disconnected, or already disconnected.
    virtual QCoro::Task<bool> disconnect() = 0;
    // Starts a disconnect when not disconnected, without waiting for it.
    virtual void dispose() = 0;

    virtual VpnStatus status() const = 0;
    virtual const std::optional<ServerModel> &currentServer() const = 0;
    // The core's or the supervisor's English line, for the log.
    virtual const std::optional<QString> &lastError() const = 0;
    // The same as a code with its detail, for the screens.
    virtual const std::optional<ConnectFailure> &lastFailure() const = 0;
    virtual std::optional<std::chrono::milliseconds> connectionDuration() const = 0;
    // The loopback port of the connection's health inbound (requests through it reach the
    // server whatever the routing says); 0 before the first connect.
    virtual quint16 healthPort() const = 0;
    // Connected, but traffic reaches the core only from programs that ask it for the way
    // (the system proxy could not be switched on).
    virtual bool systemProxyFailed() const { return false; }
    // The core and its version: asked of the core itself; none when it cannot be told.
    virtual QCoro::Task<std::optional<CoreVersion>> coreVersion() = 0;
    // The last version known, without asking.
    virtual const std::optional<CoreVersion> &knownCoreVersion() const = 0;
    // The settings screen's "clear cache": the core's leftover temporary folders. How many went.
    virtual int removeLeftoverConfigFolders() = 0;
    // Start-up, before anything connects: what a crashed run of this client left behind
    // (its core, its files, the way it pointed traffic) is put away. Never throws.
    virtual QCoro::Task<> recoverAfterCrash() = 0;
    // The desktop session is ending and the process will be ended right after this returns
    // (Windows after WM_ENDSESSION): the user's settings back and the core ended,
    // synchronously. Where the platform leaves time for the ordinary way out, nothing.
    virtual void endSessionNow() = 0;
    // The start-up recovery gave up putting the user's proxy settings back
    // (proxyRestoreAbandoned() was emitted).
    virtual bool isProxyRestoreAbandoned() const { return false; }

signals:
    void statusChanged();
    // A connect to a REALITY server with an Xray older than such servers accept (the
    // connection is still tried).
    void coreOutdated(const CoreVersion &version);
    // A connect chose the port of its health inbound, before the core starts.
    void healthPortChanged(quint16 port);
    // The port of the core's direct inbound, through which the client's "is the network
    // there at all" requests go while only the core's own traffic may leave (the kill
    // switch, whole-system mode); 0 when requests go directly.
    void directPortChanged(quint16 port);
    // The way the user's traffic took before connecting could not be put back (their own
    // proxy settings); what is needed to try again is kept.
    void proxyNotRestored();
    // The start-up recovery gave up forcing the user's saved proxy settings back (they
    // could not be confirmed for a few starts).
    void proxyRestoreAbandoned();
};
