#pragma once

#include <QList>
#include <QString>

#include "models/routing/CustomRouteRule.h"
#include "models/routing/SplitMode.h"

// What a connection asks of the core besides its server: the routing mode, the user's
// own rules and the DNS server, as the settings hold them when connecting.
struct RoutingPlan
{
    SplitMode splitMode = SplitMode::vpnOnly;
    QList<CustomRouteRule> customRules;
    QString dnsServer;
    // The user's per-application list applies (the settings' split tunneling).
    bool perAppRouting = false;
    // Whole-system protection (through the privileged helper): nothing leaves the machine
    // but through the core while the connection stands (the kill switch), every program's
    // traffic goes through the core (whole-system mode), and with either, the local
    // networks stay reachable when `lanAccess`.
    bool blockOutside = false;
    bool wholeSystem = false;
    bool lanAccess = true;

    // The helper runs the core: its sockets must carry the helper's mark.
    bool throughHelper() const { return blockOutside || wholeSystem; }
};
