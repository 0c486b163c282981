#include "helper/NftRules.h"

namespace {
// Never diverted, and with LAN access never blocked: loopback, this network, link-local,
// multicast, broadcast and the private ranges.
const char *local4 = "0.0.0.0/8, 10.0.0.0/8, 127.0.0.0/8, 169.254.0.0/16, 172.16.0.0/12, "
                     "192.168.0.0/16, 224.0.0.0/4, 255.255.255.255/32";
const char *local6 = "::1/128, fc00::/7, fe80::/10, ff00::/8";

QString addOrReplace(const char *table)
{
    // "add" makes it when missing (with the flag it has: the owner flag cannot change),
    // "delete" then removes whatever was there: one transaction that never fails on a
    // table that is or is not present.
    return QStringLiteral("add table inet %1 { flags owner; }\ndelete table inet %1\n").arg(QLatin1String(table));
}

// A new owned table with the local ranges' sets, its chains to follow.
QString newTable(const char *table)
{
    return addOrReplace(table)
         + QStringLiteral("table inet %1 {\n"
                          "    flags owner\n"
                          "    set local4 { type ipv4_addr; flags interval; elements = { %2 } }\n"
                          "    set local6 { type ipv6_addr; flags interval; elements = { %3 } }\n")
               .arg(QLatin1String(table), QLatin1String(local4), QLatin1String(local6));
}

// What leaves the machine while blocked, in the output and the postrouting chains alike.
// The client's own checks are told by their socket's cgroup, which only the output hook can
// see: it marks them, and the postrouting chain lets that mark out.
QString allowed(const NftRules::Block &block, const QString &serverMatch, const QString &ownMatch)
{
    QString rules;
    rules += QStringLiteral("        oifname \"lo\" accept\n");
    if (!ownMatch.isEmpty())
        rules += ownMatch;
    if (block.divertedMark)
        rules += QStringLiteral("        meta mark %1 accept\n").arg(*block.divertedMark);
    if (block.directAllowed)
        rules += QStringLiteral("        meta mark %1 accept\n").arg(block.coreMark);
    else if (!serverMatch.isEmpty())
        rules += QStringLiteral("        meta mark %1 %2 accept\n").arg(block.coreMark).arg(serverMatch);
    rules += QStringLiteral("        udp sport 68 udp dport 67 accept\n"
                            "        udp sport 546 udp dport 547 accept\n"
                            "        icmpv6 type { nd-router-solicit, nd-router-advert, nd-neighbor-solicit, "
                            "nd-neighbor-advert, nd-redirect, mld-listener-query, mld-listener-report, "
                            "mld-listener-done, mld2-listener-report } accept\n");
    if (block.lanAccess)
        rules += QStringLiteral("        ip daddr @local4 accept\n"
                                "        ip6 daddr @local6 accept\n");
    return rules;
}
} // namespace

QString NftRules::endpointMatch(const Endpoint &endpoint)
{
    const bool v6 = endpoint.address.protocol() == QAbstractSocket::IPv6Protocol;
    return QStringLiteral("%1 daddr %2 meta l4proto { tcp, udp } th dport %3")
        .arg(v6 ? QStringLiteral("ip6") : QStringLiteral("ip"), endpoint.address.toString())
        .arg(endpoint.port);
}

QString NftRules::cgroupMatch(const Cgroup &cgroup)
{
    // The path is checked by CallerCgroup to hold only letters, digits and ._@:-/.
    return QStringLiteral("socket cgroupv2 level %1 \"%2\"").arg(cgroup.level).arg(cgroup.path);
}

QString NftRules::remove(const char *table)
{
    return addOrReplace(table);
}

QString NftRules::replaceBlock(const Block &block)
{
    const QString server = block.server ? endpointMatch(*block.server) : QString();
    const QString outputOwn = block.own ? QStringLiteral("        %1 meta mark set %2 accept\n").arg(cgroupMatch(*block.own)).arg(block.ownMark)
                                        : QString();
    const QString postroutingOwn = block.own ? QStringLiteral("        meta mark %1 accept\n").arg(block.ownMark) : QString();
    QString text = newTable(blockTable);
    // The output chain refuses at once (a program sees an error, not a time-out); the
    // postrouting one is the authority: packets re-routed after the output hook pass it too.
    text += QStringLiteral("    chain output {\n"
                           "        type filter hook output priority filter + 10; policy accept;\n")
          + allowed(block, server, outputOwn)
          + QStringLiteral("        meta l4proto tcp reject with tcp reset\n"
                           "        reject with icmpx admin-prohibited\n"
                           "    }\n");
    text += QStringLiteral("    chain postrouting {\n"
                           "        type filter hook postrouting priority filter + 10; policy drop;\n")
          + allowed(block, server, postroutingOwn)
          + QStringLiteral("    }\n");
    // Nothing is routed around the tunnel for others (containers, a shared connection).
    text += QStringLiteral("    chain forward {\n"
                           "        type filter hook forward priority filter + 10; policy drop;\n"
                           "    }\n"
                           "}\n");
    return text;
}

QString NftRules::replaceRoute(const Route &route)
{
    QString text = newTable(routeTable);
    text += QStringLiteral("    chain output {\n"
                           "        type route hook output priority mangle; policy accept;\n");
    if (route.own)
        text += QStringLiteral("        %1 return\n").arg(cgroupMatch(*route.own));
    if (route.server) {
        const QString server = endpointMatch(*route.server);
        text += QStringLiteral("        meta mark %1 %2 counter return comment \"%3\"\n")
                    .arg(route.coreMark)
                    .arg(server, QLatin1String(markedToServer));
        // The core's own connection unmarked would enter itself: refused, and counted.
        text += QStringLiteral("        meta mark != %1 %2 counter reject comment \"%3\"\n")
                    .arg(route.coreMark)
                    .arg(server, QLatin1String(unmarkedToServer));
    }
    text += QStringLiteral("        meta mark %1 return\n"
                           "        meta l4proto { tcp, udp } th dport 53 meta mark set %2 return\n"
                           // Replies to this machine's own programs (the transparent
                           // inbound's answers among them) are never diverted.
                           "        fib daddr type local return\n"
                           "        ip daddr @local4 return\n"
                           "        ip6 daddr @local6 return\n"
                           "        meta l4proto { tcp, udp } meta mark set %2\n"
                           "    }\n")
                .arg(route.coreMark)
                .arg(route.divertMark);
    text += QStringLiteral("    chain prerouting {\n"
                           "        type filter hook prerouting priority mangle; policy accept;\n"
                           "        meta mark %1 meta l4proto { tcp, udp } counter jump divert\n"
                           "    }\n"
                           "    chain divert {\n"
                           "        meta nfproto ipv4 meta l4proto { tcp, udp } counter tproxy ip to 127.0.0.1:%2 accept\n"
                           "        meta nfproto ipv6 meta l4proto { tcp, udp } tproxy ip6 to [::1]:%2 accept\n"
                           // A core that is gone: refused at once, not after a time-out.
                           "        meta l4proto tcp reject with tcp reset\n"
                           "        reject with icmpx port-unreachable\n"
                           "    }\n"
                           "}\n")
                .arg(route.divertMark)
                .arg(route.port);
    return text;
}
