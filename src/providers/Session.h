#pragma once

#include <chrono>
#include <memory>

#include <QCoroTask>
#include <QObject>
#include <QTimer>

#include "providers/ConnectionKeeper.h"
#include "providers/TunnelHealth.h"
#include "providers/PublicAddressProvider.h"
#include "providers/VpnProvider.h"
#include "services/ConnectivityCheck.h"
#include "services/PingService.h"

class RealDelayService;
class AuthProvider;
class AuthService;
class IpInfoService;
class ServerProvider;
class SettingsService;
class StorageService;
class SubscriptionMonitorService;
class SubscriptionProvider;
class SystemEvents;
class TrafficStatsService;
class ProxyCore;
class ProtectionHelper;
class ProtectionProvider;

// One signed-in client's state: owns the holders, wires them to the services and to each
// other at construction, and runs the sequences that span several of them. Who tells
// whom:
// - the account service announces every server list it stores; the server holder merges
//   it (sign-in, manual refresh, the monitor's minute check);
// - a sign-out resets the subscription holder, which empties the server holder;
// - the monitor's expiry disconnects through the connection holder, then signs out here;
// - the connection holder announces each change of the supervisor's status;
// - the keeper watches the standing connection's health and mends it (core death, resume,
//   network change); any connect or disconnect someone asks for cancels its mending.
// Everything runs on the event loop; the services must outlive the session.
class Session : public QObject
{
    Q_OBJECT

public:
    struct Services
    {
        StorageService &storage;
        SettingsService &settings;
        AuthService &auth;
        ProxyCore &core;
        IpInfoService &ipInfo;
        SubscriptionMonitorService &monitor;
        TrafficStatsService *trafficStats = nullptr;
        SystemEvents *events = nullptr; // resume and network changes, when listened to
        RealDelayService *realDelay = nullptr; // servers measured through the core, when given
        ProtectionHelper *protection = nullptr; // the privileged helper, where the system has one
    };
    struct Options
    {
        std::chrono::milliseconds autoConnectDelay{1000};
        // Connect to the last server once signed in, whatever the auto-connect setting (a
        // restart after an update, made while connected).
        bool connectAtStart = false;
        // How long after a server list arrived the heap's free pages go back to the system.
        std::chrono::milliseconds heapReleaseDelay{2000};
        PingService ping;
        VpnProvider::Options connection;
        PublicAddressProvider::Options address;
        ConnectivityCheck::Options connectivity;
        TunnelHealth::Options health;
        ConnectionKeeper::Options keeper;
    };

    Session(Services services, Options options, QObject *parent = nullptr);
    explicit Session(Services services, QObject *parent = nullptr) : Session(services, Options(), parent) {}
    ~Session() override;

    AuthProvider &auth() const { return *_auth; }
    SubscriptionProvider &subscription() const { return *_subscription; }
    VpnProvider &connection() const { return *_connection; }
    PublicAddressProvider &address() const { return *_address; }
    ServerProvider &servers() const { return *_servers; }
    TunnelHealth &health() const { return *_health; }
    ConnectionKeeper &keeper() const { return *_keeper; }
    // The kill switch's state; none where the system has no helper.
    ProtectionProvider *protection() const { return _protection.get(); }
    SettingsService &settings() const { return _services.settings; }

    // The work at the start of a signed-in period, once its window has painted its first
    // frame: reading the stored server list, the first look-up of the public address,
    // measuring the servers, monitoring, a fresh server list, then the automatic
    // connection to the last server when the setting asks for it. Nothing when signed out.
    QCoro::Task<> startSignedInPeriod();

signals:
    // A notice for the user that no screen asked for (the subscription has expired).
    void alert(const QString &text);

private:
    QCoro::Task<> _autoConnect();
    QCoro::Task<> _signOutAfterExpiry();

    Services _services;
    Options _options;
    std::unique_ptr<SubscriptionProvider> _subscription;
    std::unique_ptr<VpnProvider> _connection;
    std::unique_ptr<PublicAddressProvider> _address;
    std::unique_ptr<AuthProvider> _auth;
    std::unique_ptr<ServerProvider> _servers;
    std::unique_ptr<ConnectivityCheck> _connectivity;
    std::unique_ptr<TunnelHealth> _health;
    std::unique_ptr<ConnectionKeeper> _keeper;
    std::unique_ptr<ProtectionProvider> _protection;
    QTimer _heapRelease;
    bool _serversBusy = false; // loading or measuring, at the server holder's last notice
};
