#pragma once

#include <QList>
#include <QString>

#include "models/VlessConfig.h"
#include "models/routing/CustomRouteRule.h"
#include "models/routing/SplitMode.h"
#include "utils/Json.h"

// Builds the Xray core's configuration document for one server and the routing settings.
// A pure computation.
class XrayConfigGenerator
{
public:
    // The inbounds listen on LocalPorts. dnsServer and rule values are written as given.
    static Json generateConfig(const VlessConfig &config, const QList<CustomRouteRule> &customRules,
                               const QString &dnsServer, SplitMode splitMode);

    // The XHTTP host used when a server names none; `placeholderHost` is the build's.
    static Json generateConfig(const VlessConfig &config, const QList<CustomRouteRule> &customRules,
                               const QString &dnsServer, SplitMode splitMode, const QString &placeholderHost);

    // With `healthPort`, one more loopback HTTP inbound ("health-in") whose requests go to
    // the server whatever the routing says: the connection's health check asks through it.
    static Json generateConfig(const VlessConfig &config, const QList<CustomRouteRule> &customRules,
                               const QString &dnsServer, SplitMode splitMode, quint16 healthPort);

    // One more loopback HTTP inbound ("direct-in") whose requests leave through the direct
    // outbound whatever the routing says: the client's own "is the network there" check
    // while only the core's traffic may leave.
    static void addDirectInbound(Json &document, quint16 port);

    // Whole-system mode on top of a connection's document: transparent dokodemo-door
    // inbounds on 127.0.0.1 and ::1 at `port` (tproxy), their DNS queries (port 53) always
    // to the proxy (no query leaves beside the tunnel, whatever the routing mode), and
    // with `sniffRouteOnly` (Xray) the sniffed names used for routing only.
    static void addTransparentInbounds(Json &document, quint16 port, bool sniffRouteOnly);

    // A measuring core's configuration: for each server its outbound (as a connection to it
    // would have it) and a loopback HTTP inbound on the port given beside it, routed by tag
    // to that outbound alone. No stats, no API, no system proxy.
    static Json generateProbeConfig(const QList<std::pair<VlessConfig, quint16>> &servers);

private:
    static Json _generateOutbound(const VlessConfig &config, const QString &placeholderHost);
    static QString buildPlaceholderHost();
    static Json _generateStreamSettings(const VlessConfig &config, const QString &placeholderHost);
    static Json tlsObject(const VlessConfig &config);
    static Json routingRules(const QList<CustomRouteRule> &customRules, SplitMode splitMode);
};
