#pragma once

#include <chrono>
#include <optional>

#include <QString>

class AuthProvider;
class PublicAddressProvider;
class ConnectionKeeper;
class ServerProvider;
class VpnProvider;

// What the home screen shows, computed from the holders in one place: each card is drawn
// from its part, and only when that part changed.
struct HomeState
{
    // The status card.
    struct Status
    {
        enum class Look {
            idle,          // not connected
            connecting,    // the core is being started
            checking,      // connected, the first check through the tunnel not done yet
            connected,     // connected and carrying traffic
            disconnecting,
            unreachable,   // connected, the server does not carry traffic, the network works
            offline,       // connected, no network at all
            keyRejected,   // the service no longer accepts the key (and no working connection)
        };
        Look look = Look::idle;
        QString region;            // the connection's server (checking, connected, unreachable)
        QString flag;              // its flag emoji; empty for none
        bool offerFastest = false; // unreachable: another measured server to switch to

        bool operator==(const Status &) const = default;
    };

    // The chosen server and the shortcut to the fastest one.
    struct Server
    {
        bool shown = false; // a server is selected
        bool connected = false; // connected: the card offers to change servers
        QString region;
        std::optional<int> ping;
        QString failure;          // why a measurement through it failed; empty when it works or was not measured
        bool pinging = false;     // the fastest shortcut waits for the measurement
        bool choosing = false;    // the fastest shortcut measures its candidates
        bool fastestShown = true; // hidden while the status card offers its own

        bool operator==(const Server &) const = default;
    };

    struct Statistics
    {
        bool shown = false;
        std::chrono::seconds time{0};
        QString speed;

        bool operator==(const Statistics &) const = default;
    };

    // The public address the connection shows to the world.
    struct Address
    {
        bool loading = false;
        QString ip;
        QString location;

        bool operator==(const Address &) const = default;
    };

    Status status;
    Server server;
    Statistics statistics;
    Address address;

    bool operator==(const HomeState &) const = default;

    // `speed` is the download speed as shown; statistics are shown while connected when
    // `showStatistics`.
    static HomeState of(const VpnProvider &connection, const ServerProvider &servers, const ConnectionKeeper &keeper,
                        const AuthProvider &auth, const PublicAddressProvider &address, bool showStatistics,
                        const QString &speed);
};
