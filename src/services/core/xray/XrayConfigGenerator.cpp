/*
 * Builds the JSON configuration for Xray from a server's parsed settings and the routing choices.
 * The generateConfig() overload that takes a placeholder host makes the base document:
 * routingRules() orders its rules, and _generateOutbound() turns the server into the proxy
 * outbound, with _generateStreamSettings() and tlsObject() for its transport. addDirectInbound()
 * and addTransparentInbounds() extend such a finished document. Xray takes the first rule that
 * matches, so the order of rules carries meaning, and the additions go to the front.
 * generateProbeConfig() builds a separate document that gives each of several servers its own
 * local port.
 */
#include "services/core/xray/XrayConfigGenerator.h"

#include "utils/BuildSettings.h"
#include "models/LocalPorts.h"
#include "utils/JsonFields.h"

namespace {
std::string text(const QString &value) { return JsonFields::toStd(value); }

// Makes one routing rule from a single condition and the tag of the outbound that takes what
// matches: "ip", ["geoip:ru"] and "direct" give type field, ip ["geoip:ru"], outboundTag direct. A
// caller may add a further condition to the result; Xray then wants all of them to hold.
Json rule(const char *matcher, Json value, const char *outbound)
{
    Json object = Json::object();
    object["type"] = "field";
    object[matcher] = std::move(value);
    object["outboundTag"] = outbound;
    return object;
}
} // namespace

QString XrayConfigGenerator::buildPlaceholderHost()
{
    // A string view need not end in a null character, so its length is passed along.
    const std::string_view placeholder = BuildSettings::xhttpPlaceholderHost;
    return QString::fromUtf8(placeholder.data(), qsizetype(placeholder.size()));
}

Json XrayConfigGenerator::generateConfig(const VlessConfig &config, const QList<CustomRouteRule> &customRules,
                                         const QString &dnsServer, SplitMode splitMode)
{
    return generateConfig(config, customRules, dnsServer, splitMode, buildPlaceholderHost());
}

Json XrayConfigGenerator::generateConfig(const VlessConfig &config, const QList<CustomRouteRule> &customRules,
                                         const QString &dnsServer, SplitMode splitMode, quint16 healthPort)
{
    Json document = generateConfig(config, customRules, dnsServer, splitMode, buildPlaceholderHost());
    // Port 0 means no health inbound: the document is then the same as from the overload without a
    // port.
    if (healthPort == 0)
        return document;
    document["inbounds"].push_back({{"tag", "health-in"}, {"port", healthPort}, {"listen", "127.0.0.1"},
                                    {"protocol", "http"}, {"settings", {{"timeout", 30}}}});
    // Before every other rule: a check that the routing sent around the tunnel (a private
    // address, a direct rule) would find a dead server healthy.
    Json &rules = document["routing"]["rules"];
    // This moves even the api rule down one place, which does no harm: the two match different
    // inbound tags.
    rules.insert(rules.begin(), rule("inboundTag", Json::array({"health-in"}), "proxy"));
    return document;
}

// Adds a loopback HTTP inbound whose requests leave directly in every split mode. The document
// must have an outbound tagged "direct": the one from generateConfig() has it, the one from
// generateProbeConfig() does not.
void XrayConfigGenerator::addDirectInbound(Json &document, quint16 port)
{
    document["inbounds"].push_back({{"tag", "direct-in"}, {"port", port}, {"listen", "127.0.0.1"},
                                    {"protocol", "http"}, {"settings", {{"timeout", 30}}}});
    // At the end of the list the rule would never be reached, because the closing tcp,udp rule of
    // routingRules() already takes everything.
    Json &rules = document["routing"]["rules"];
    rules.insert(rules.begin(), rule("inboundTag", Json::array({"direct-in"}), "direct"));
}

// Adds two inbounds for transparently redirected traffic, one on the IPv4 and one on the IPv6
// loopback address. They can share one port because they listen on different addresses.
void XrayConfigGenerator::addTransparentInbounds(Json &document, quint16 port, bool sniffRouteOnly)
{
    const Json tags = Json::array({"tproxy-in", "tproxy-in6"});
    for (const auto &[tag, listen] : {std::pair{"tproxy-in", "127.0.0.1"}, std::pair{"tproxy-in6", "::1"}}) {
        // No fixed target is set: followRedirect takes the destination from the redirected
        // connection, and the tproxy socket option lets the inbound accept traffic addressed to
        // other hosts. User level 8 is the one whose timeouts the policy in generateConfig() sets.
        Json inbound = {{"tag", tag},
                        {"port", port},
                        {"listen", listen},
                        {"protocol", "dokodemo-door"},
                        {"settings", {{"network", "tcp,udp"}, {"followRedirect", true}, {"userLevel", 8}}},
                        {"streamSettings", {{"sockopt", {{"tproxy", "tproxy"}}}}}};
        // v2ray 4 has no routeOnly: its sniffing would replace the address programs asked for.
        if (sniffRouteOnly)
            inbound["sniffing"] = {{"enabled", true}, {"destOverride", Json::array({"http", "tls"})}, {"routeOnly", true}};
        document["inbounds"].push_back(std::move(inbound));
    }
    // Every DNS query a program sends, to whatever resolver and of whatever type, goes to
    // the server as it is: never direct, whatever the routing mode says of the resolver's
    // address. (A DNS outbound would answer A and AAAA itself and, without proxySettings,
    // forward the rest beside the tunnel.)
    Json &rules = document["routing"]["rules"];
    // Both conditions must hold, so only port 53 traffic from the two transparent inbounds is
    // meant; a query that comes through the SOCKS inbound follows the ordinary rules.
    Json dns = rule("inboundTag", tags, "proxy");
    dns["port"] = "53";
    rules.insert(rules.begin(), std::move(dns));
}

// Server number i gets the inbound probe-in-i on its own port and the outbound probe-i, joined by
// one rule. Two servers on ports 20001 and 20002 give the rules probe-in-0 to probe-0 and
// probe-in-1 to probe-1, and the outbounds block, probe-0, probe-1. The ports must differ, since
// the inbounds all listen on 127.0.0.1. An empty list leaves just the block outbound and its rule.
Json XrayConfigGenerator::generateProbeConfig(const QList<std::pair<VlessConfig, quint16>> &servers)
{
    const QString placeholder = buildPlaceholderHost();
    Json inbounds = Json::array();
    Json outbounds = Json::array();
    Json rules = Json::array();
    int index = 0;
    for (const auto &[config, port] : servers) {
        const std::string in = "probe-in-" + std::to_string(index);
        const std::string out = "probe-" + std::to_string(index);
        inbounds.push_back({{"tag", in}, {"port", port}, {"listen", "127.0.0.1"}, {"protocol", "http"},
                            {"settings", {{"timeout", 30}}}});
        Json outbound = _generateOutbound(config, placeholder);
        // _generateOutbound() tags its result "proxy" whatever the server; without a tag of its
        // own, a rule could not single out one server among several.
        outbound["tag"] = out;
        outbounds.push_back(std::move(outbound));
        // The JSON value copies the characters, so the pointer from c_str() is needed only during
        // the call.
        rules.push_back(rule("inboundTag", Json::array({in}), out.c_str()));
        ++index;
    }
    // Anything a rule does not name goes nowhere.
    outbounds.push_back({{"tag", "block"}, {"protocol", "blackhole"}});
    rules.push_back(rule("network", "tcp,udp", "block"));
    Json document = Json::object();
    document["log"] = {{"loglevel", "warning"}};
    document["inbounds"] = std::move(inbounds);
    // The first outbound is the default: the blackhole, so that nothing unrouted leaves.
    outbounds.insert(outbounds.begin(), outbounds.back());
    // The line above put a copy of the last outbound in front; dropping the original keeps the tag
    // "block" unique.
    outbounds.erase(outbounds.end() - 1);
    document["outbounds"] = std::move(outbounds);
    // The rules match by inbound and network alone, so no name has to be resolved for routing.
    document["routing"] = {{"domainStrategy", "AsIs"}, {"rules", std::move(rules)}};
    return document;
}

Json XrayConfigGenerator::generateConfig(const VlessConfig &config, const QList<CustomRouteRule> &customRules,
                                         const QString &dnsServer, SplitMode splitMode,
                                         const QString &placeholderHost)
{
    Json document = Json::object();
    document["log"] = {{"loglevel", "warning"}};
    // The timeouts of level 8 hold for the inbounds that name userLevel 8, here the SOCKS one; the
    // HTTP inbound sets a timeout of its own. The system part has the traffic of the outbounds
    // counted.
    document["policy"] = {
        {"levels", {{"8", {{"handshake", 4}, {"connIdle", 300}, {"uplinkOnly", 1}, {"downlinkOnly", 1}}}}},
        {"system", {{"statsOutboundUplink", true}, {"statsOutboundDownlink", true}}},
    };
    // An empty object is enough to switch the counters on. They are read through the StatsService
    // that the api section below offers on the api inbound.
    document["stats"] = Json::object();
    document["inbounds"] = Json::array({
        {{"tag", "socks-in"}, {"port", LocalPorts::socks}, {"listen", "127.0.0.1"}, {"protocol", "socks"},
         {"settings", {{"auth", "noauth"}, {"udp", true}, {"userLevel", 8}}},
         {"sniffing", {{"enabled", true}, {"destOverride", Json::array({"http", "tls"})}}}},
        {{"tag", "http-in"}, {"port", LocalPorts::http}, {"listen", "127.0.0.1"}, {"protocol", "http"},
         {"settings", {{"timeout", 360}}}},
        {{"tag", "api"}, {"port", LocalPorts::api}, {"listen", "127.0.0.1"}, {"protocol", "dokodemo-door"},
         {"settings", {{"address", "127.0.0.1"}}}},
    });
    // The proxy outbound stands first because Xray uses the first one for whatever no rule
    // matches. The three tags are the names that the routing rules refer to.
    document["outbounds"] = Json::array({
        _generateOutbound(config, placeholderHost),
        {{"tag", "direct"}, {"protocol", "freedom"}},
        {{"tag", "block"}, {"protocol", "blackhole"}},
    });
    document["dns"] = {{"servers", Json::array({text(dnsServer), "1.1.1.1"})}};
    document["routing"] = {{"domainStrategy", "IPIfNonMatch"}, {"rules", routingRules(customRules, splitMode)}};
    document["api"] = {{"tag", "api"}, {"services", Json::array({"StatsService"})}};
    return document;
}

// Lists the rules from the most specific to the catch-all: the api inbound, the split mode's own
// rules, the private ranges, then everything else to the server. A mode other than custom and
// russianDirect adds nothing of its own, and only private addresses then stay off the tunnel.
Json XrayConfigGenerator::routingRules(const QList<CustomRouteRule> &customRules, SplitMode splitMode)
{
    Json rules = Json::array();
    rules.push_back(rule("inboundTag", Json::array({"api"}), "api"));
    if (splitMode == SplitMode::custom) {
        for (const CustomRouteRule &custom : customRules) {
            const char *matcher = custom.type == CustomRuleType::cidr ? "ip" : "domain";
            const char *outbound = custom.action == CustomRuleAction::proxy ? "proxy" : "direct";
            rules.push_back(rule(matcher, Json::array({text(custom.coreValue())}), outbound));
        }
    } else if (splitMode == SplitMode::russianDirect) {
        rules.push_back(rule("domain",
                             // The names the core sniffs are in punycode: .рф is xn--p1ai.
                             Json::array({"geosite:category-ru", "geosite:yandex", "geosite:vk", "geosite:mailru",
                                          "regexp:.*\\.ru$", "regexp:.*\\.рф$", "domain:xn--p1ai"}),
                             "direct"));
        rules.push_back(rule("ip", Json::array({"geoip:ru", "geoip:private"}), "direct"));
        // Standing after the direct rules, this blocks only names that none of them has taken
        // already.
        rules.push_back(rule("domain", Json::array({"geosite:category-ads-all"}), "block"));
    }
    // Loopback, private and link-local addresses have a meaning only on the user's own machine or
    // network, so the server could not reach the intended host.
    rules.push_back(rule("ip",
                         Json::array({"127.0.0.0/8", "10.0.0.0/8", "172.16.0.0/12", "192.168.0.0/16", "169.254.0.0/16"}),
                         "direct"));
    // This matches all TCP and UDP traffic and has to stay last, since a rule placed after it
    // would never apply.
    rules.push_back(rule("network", "tcp,udp", "proxy"));
    return rules;
}

namespace {
// A comma list as the core's array of strings.
Json textArray(const QString &list)
{
    // "h2, http/1.1," gives ["h2", "http/1.1"]: the blank after the comma is trimmed and the empty
    // piece at the end skipped. An empty list gives an empty array.
    Json array = Json::array();
    for (const QString &piece : list.split(u',', Qt::SkipEmptyParts))
        array.push_back(text(piece.trimmed()));
    return array;
}

void putText(Json &object, const char *key, const std::optional<QString> &value)
{
    // Absent and empty are treated alike: the key is left out, and the core applies its own
    // default instead of reading an empty string.
    if (value && !value->isEmpty())
        object[key] = text(*value);
}
} // namespace

// The core's TLSObject (Xray's transports/tls): only what the link gives; the server name
// empty means the address, as the core does itself. No allowInsecure: the core refuses it.
Json XrayConfigGenerator::tlsObject(const VlessConfig &config)
{
    Json tls = Json::object();
    if (!config.sni.isEmpty())
        tls["serverName"] = text(config.sni);
    putText(tls, "verifyPeerCertByName", config.verifyPeerCertByName);
    if (config.alpn && !config.alpn->isEmpty())
        tls["alpn"] = textArray(*config.alpn);
    putText(tls, "fingerprint", config.fingerprint);
    putText(tls, "pinnedPeerCertSha256", config.pinnedPeerCertSha256);
    putText(tls, "echConfigList", config.echConfigList);
    return tls;
}

// The protocol decides the shape: Shadowsocks and Trojan list the server under "servers", VLESS
// under "vnext" with a user inside. Any protocol name other than the first two is written as
// VLESS. The tag is "proxy" because the rules of routingRules() point there; generateProbeConfig()
// replaces it.
Json XrayConfigGenerator::_generateOutbound(const VlessConfig &config, const QString &placeholderHost)
{
    Json outbound = Json::object();
    outbound["tag"] = "proxy";
    const std::string password = text(config.password.value_or(QString()));
    // For Shadowsocks the security field carries the cipher method and not a transport security,
    // so no streamSettings are written from it.
    if (config.protocol == u"shadowsocks") {
        outbound["protocol"] = "shadowsocks";
        Json server = {{"address", text(config.address)}, {"port", config.port}, {"method", text(config.security)},
                       {"password", password}};
        outbound["settings"] = {{"servers", Json::array({std::move(server)})}};
    } else if (config.protocol == u"trojan") {
        outbound["protocol"] = "trojan";
        Json server = {{"address", text(config.address)}, {"port", config.port}, {"password", password}};
        outbound["settings"] = {{"servers", Json::array({std::move(server)})}};
        Json stream = Json::object();
        stream["network"] = text(config.network.value_or(QStringLiteral("tcp")));
        stream["security"] = text(config.security);
        if (config.security == u"tls")
            stream["tlsSettings"] = tlsObject(config);
        outbound["streamSettings"] = std::move(stream);
    } else {
        outbound["protocol"] = "vless";
        // VLESS Encryption as the link gives it ("none" when it gives none).
        Json user = {{"id", text(config.id)},
                     {"encryption", text(config.encryption.value_or(QStringLiteral("none")))},
                     {"flow", text(config.flow)}};
        Json server = {{"address", text(config.address)}, {"port", config.port}, {"users", Json::array({std::move(user)})}};
        outbound["settings"] = {{"vnext", Json::array({std::move(server)})}};
        outbound["streamSettings"] = _generateStreamSettings(config, placeholderHost);
    }
    return outbound;
}

// Writes the security part and the transport part independently of each other, so each combination
// of the two needs no case of its own. For ws with tls, path "/a" and host "h.example" the result
// has network ws, security tls, the tlsSettings, and wsSettings with that path and host. A link
// that names no network means tcp.
Json XrayConfigGenerator::_generateStreamSettings(const VlessConfig &config, const QString &placeholderHost)
{
    const QString network = config.network.value_or(QStringLiteral("tcp"));
    Json stream = Json::object();
    stream["network"] = text(network);
    stream["security"] = text(config.security);
    if (config.security == u"reality") {
        Json reality = Json::object();
        reality["show"] = false;
        // REALITY imitates a browser's handshake, so a fingerprint is written even when the link
        // gives none; tlsObject() leaves a missing one out.
        reality["fingerprint"] = text(config.fingerprint.value_or(QStringLiteral("chrome")));
        reality["serverName"] = text(config.sni);
        reality["publicKey"] = text(config.publicKey);
        reality["shortId"] = text(config.shortId);
        putText(reality, "spiderX", config.spiderX);
        putText(reality, "mldsa65Verify", config.mldsa65Verify);
        stream["realitySettings"] = std::move(reality);
    }
    // TLS over every transport, TCP included: without its settings the core would take
    // the address as the server name, and lose the fingerprint.
    if (config.security == u"tls")
        stream["tlsSettings"] = tlsObject(config);
    // WebSocket, httpupgrade and xhttp take a single host, so the first of the list counts; the
    // TCP disguise below writes the whole list.
    const QString firstHost = config.hosts && !config.hosts->isEmpty() ? config.hosts->first() : QString();
    // Xray knows the same transport under both names, and tcpSettings serves for either.
    if (network == u"tcp" || network == u"raw") {
        // TCP's HTTP header disguise (Xray's transports/raw: header.request.path and
        // header.request.headers.Host are arrays).
        if (config.headerType == u"http") {
            Json request = Json::object();
            request["path"] = textArray(config.path.value_or(QStringLiteral("/")));
            if (config.hosts && !config.hosts->isEmpty()) {
                Json hosts = Json::array();
                for (const QString &host : *config.hosts)
                    hosts.push_back(text(host));
                request["headers"] = {{"Host", std::move(hosts)}};
            }
            stream["tcpSettings"] = {{"header", {{"type", "http"}, {"request", std::move(request)}}}};
        } else {
            stream["tcpSettings"] = {{"header", {{"type", "none"}}}};
        }
    }
    if (network == u"ws" || network == u"httpupgrade") {
        // Xray's transports/websocket and httpupgrade: path and host.
        Json settings = Json::object();
        putText(settings, "path", config.path);
        if (!firstHost.isEmpty())
            settings["host"] = text(firstHost);
        // With neither a path nor a host the section is left out entirely, and the core uses the
        // transport's defaults.
        if (!settings.empty())
            stream[network == u"ws" ? "wsSettings" : "httpupgradeSettings"] = std::move(settings);
    }
    if (network == u"grpc") {
        // Xray's transports/grpc: serviceName, multiMode ("mode=multi"), authority.
        Json grpc = Json::object();
        putText(grpc, "serviceName", config.serviceName);
        if (config.mode == u"multi")
            grpc["multiMode"] = true;
        putText(grpc, "authority", config.authority);
        if (!grpc.empty())
            stream["grpcSettings"] = std::move(grpc);
    }
    if (network == u"xhttp") {
        Json xhttp = Json::object();
        // Unlike the transports above, xhttp has path, host and mode written in every case. A link
        // that gives none of them yields "/download", the placeholder host and "stream-up".
        xhttp["path"] = text(config.path.value_or(QStringLiteral("/download")));
        xhttp["host"] = text(!firstHost.isEmpty() ? firstHost : placeholderHost);
        xhttp["mode"] = text(config.mode.value_or(QStringLiteral("stream-up")));
        if (config.headers && !config.headers->isEmpty()) {
            // A JSON object holds each name once, so if a header name were repeated, its last
            // value would stay.
            Json headers = Json::object();
            for (const auto &[name, value] : *config.headers)
                headers[text(name)] = text(value);
            xhttp["headers"] = std::move(headers);
        }
        // The link's "extra" (xmux, xPaddingBytes, downloadSettings...), as given.
        if (config.xhttpExtra)
            xhttp["extra"] = *config.xhttpExtra;
        stream["xhttpSettings"] = std::move(xhttp);
    }
    // The link's "fm" (Xray's streamSettings.finalmask), as given.
    if (config.finalmask)
        stream["finalmask"] = *config.finalmask;
    return stream;
}
