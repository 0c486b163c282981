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
};
