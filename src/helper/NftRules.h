#pragma once

#include <optional>

#include <QHostAddress>
#include <QString>

// The text of the helper's two nftables tables, built from typed values only: nothing a
// caller sends is ever copied into it but addresses and ports it has parsed. Each text is
// one transaction that replaces the table (or removes it) atomically, and touches no other
// table. A pure computation.
class NftRules
{
public:
    static constexpr const char *blockTable = "vexlora_block";
    static constexpr const char *routeTable = "vexlora_route";

    struct Endpoint
    {
        QHostAddress address;
        quint16 port = 0;
    };

    // The client's own cgroup (CallerCgroup): its sockets leave as they are.
    struct Cgroup
    {
        QString path;
        int level = 0;
    };

    struct Block
    {
        quint32 coreMark = 0;                 // the core's own sockets
        std::optional<Endpoint> server;       // none: the core may reach nothing (closed)
        bool directAllowed = false;           // the routing has a direct outbound: the core may reach any address
        bool lanAccess = true;                // the local networks stay reachable
        std::optional<quint32> divertedMark;  // whole-system mode: packets marked for the core
        std::optional<Cgroup> own;            // the client's own checks
        quint32 ownMark = 0;                  // how the output chain tells them to the postrouting one
    };

    struct Route
    {
        quint32 coreMark = 0;    // the core's own sockets: never diverted
        quint32 divertMark = 0;  // what the policy-routing rule sends to the local table
        quint16 port = 0;        // the core's transparent inbound on 127.0.0.1 and ::1
        std::optional<Endpoint> server; // unmarked packets to it are the core's own, unmarked: refused and counted
        std::optional<Cgroup> own;      // the client's own checks: never diverted
    };

    // `flags owner`: the kernel removes the table when the helper's netlink socket closes.
    static QString replaceBlock(const Block &block);
    static QString replaceRoute(const Route &route);
    // Removes the table whether or not it is there.
    static QString remove(const char *table);

    // The comments that name the counters the helper reads back.
    static constexpr const char *markedToServer = "core-to-server";
    static constexpr const char *unmarkedToServer = "unmarked-to-server";

private:
    static QString endpointMatch(const Endpoint &endpoint);
    static QString cgroupMatch(const Cgroup &cgroup);
};
