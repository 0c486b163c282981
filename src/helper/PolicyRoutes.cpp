/*
 * Installs and removes the kernel entries that send packets carrying one mark to a routing table
 * of their own, where a default route of type local delivers them to this host. Callers first take
 * free numbers from chooseNumbers() and hand them to add(), which keeps them in _added for
 * remove(). Both sides build their entries with makeRule() and makeRoute(), so a deletion
 * describes what was added. The netlink socket is opened on first need, shared by the later calls
 * and closed by the destructor.
 */
#include "helper/PolicyRoutes.h"

#include <set>

#include <linux/fib_rules.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sys/socket.h>

#include <netlink/addr.h>
#include <netlink/cache.h>
#include <netlink/errno.h>
#include <netlink/netlink.h>
#include <netlink/route/route.h>
#include <netlink/route/rule.h>

namespace {
// Where the search for free numbers begins: "vx".
constexpr quint32 firstNumber = 0x7678;

QString failure(const char *what, int code)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(nl_geterror(code)));
}

// The caller holds the returned reference and drops it with rtnl_rule_put().
rtnl_rule *makeRule(int family, const PolicyRoutes::Numbers &numbers)
{
    rtnl_rule *rule = rtnl_rule_alloc();
    rtnl_rule_set_family(rule, family);
    rtnl_rule_set_mark(rule, numbers.divertMark);
    // A full mask compares the whole mark, so a packet with further bits set does not match.
    rtnl_rule_set_mask(rule, 0xffffffff);
    rtnl_rule_set_table(rule, numbers.table);
    rtnl_rule_set_action(rule, FR_ACT_TO_TBL);
    return rule;
}

rtnl_route *makeRoute(int family, const PolicyRoutes::Numbers &numbers)
{
    rtnl_route *route = rtnl_route_alloc();
    rtnl_route_set_family(route, uint8_t(family));
    rtnl_route_set_type(route, RTN_LOCAL);
    rtnl_route_set_table(route, numbers.table);
    rtnl_route_set_scope(route, RT_SCOPE_HOST);
    rtnl_route_set_protocol(route, RTPROT_STATIC);
    const unsigned char zeros[16] = {};
    nl_addr *dst = nl_addr_build(family, zeros, family == AF_INET ? 4 : 16);
    nl_addr_set_prefixlen(dst, 0);
    rtnl_route_set_dst(route, dst);
    // The route keeps its own reference to the address; this drops the one from nl_addr_build().
    nl_addr_put(dst);
    rtnl_nexthop *hop = rtnl_route_nh_alloc();
    rtnl_route_nh_set_ifindex(hop, int(if_nametoindex("lo")));
    // The next hop now belongs to the route and is freed with it.
    rtnl_route_add_nexthop(route, hop);
    return route;
}
} // namespace

PolicyRoutes::PolicyRoutes() = default;

PolicyRoutes::~PolicyRoutes()
{
    // Must come before the socket is freed, since the deletions are sent through it.
    remove();
    if (_socket)
        nl_socket_free(_socket);
}

bool PolicyRoutes::connected(QString *error)
{
    if (_socket)
        return true;
    _socket = nl_socket_alloc();
    const int code = _socket ? nl_connect(_socket, NETLINK_ROUTE) : -NLE_NOMEM;
    if (code < 0) {
        *error = failure("rtnetlink", code);
        if (_socket)
            nl_socket_free(_socket);
        // Reset to null so that the next call tries to connect again rather than use a freed
        // socket.
        _socket = nullptr;
        return false;
    }
    return true;
}

std::optional<PolicyRoutes::Numbers> PolicyRoutes::chooseNumbers(QString *error)
{
    if (!connected(error))
        return std::nullopt;
    nl_cache *rules = nullptr;
    const int code = rtnl_rule_alloc_cache(_socket, AF_UNSPEC, &rules);
    if (code < 0) {
        *error = failure("reading the routing rules", code);
        return std::nullopt;
    }
    // Marks and table numbers share one set because a single candidate serves as both divert mark
    // and table.
    std::set<quint32> used;
    for (nl_object *object = nl_cache_get_first(rules); object; object = nl_cache_get_next(object)) {
        auto *rule = reinterpret_cast<rtnl_rule *>(object);
        used.insert(rtnl_rule_get_table(rule));
        used.insert(rtnl_rule_get_mark(rule));
    }
    nl_cache_free(rules);
    nl_cache *routes = nullptr;
    if (rtnl_route_alloc_cache(_socket, AF_UNSPEC, 0, &routes) >= 0) {
        for (nl_object *object = nl_cache_get_first(routes); object; object = nl_cache_get_next(object))
            used.insert(rtnl_route_get_table(reinterpret_cast<rtnl_route *>(object)));
        nl_cache_free(routes);
    }
    Numbers numbers;
    quint32 candidate = firstNumber;
    // Tries blocks of three. With 0x7679 taken, the block from 0x7678 is rejected and the next
    // starts at 0x767b: divert mark and table 0x767b, core mark 0x767c, own mark 0x767d.
    while (used.count(candidate) || used.count(candidate + 1) || used.count(candidate + 2))
        candidate += 3;
    numbers.divertMark = candidate;
    numbers.table = candidate;
    numbers.coreMark = candidate + 1;
    numbers.ownMark = candidate + 2;
    return numbers;
}

bool PolicyRoutes::add(const Numbers &numbers, QString *error)
{
    if (!connected(error))
        return false;
    // _added remembers one set of numbers, so an earlier set is taken out before it is
    // overwritten.
    remove();
    for (const int family : {AF_INET, AF_INET6}) {
        rtnl_route *route = makeRoute(family, numbers);
        int code = rtnl_route_add(_socket, route, NLM_F_CREATE | NLM_F_REPLACE);
        rtnl_route_put(route);
        // The rule goes in only once its route exists, so marked packets are not sent to a table
        // still lacking it.
        if (code >= 0) {
            rtnl_rule *rule = makeRule(family, numbers);
            code = rtnl_rule_add(_socket, rule, NLM_F_CREATE | NLM_F_EXCL);
            rtnl_rule_put(rule);
        }
        _added = numbers; // what went in goes out again, whatever failed after it
        if (code < 0) {
            *error = failure(family == AF_INET ? "adding the IPv4 route" : "adding the IPv6 route", code);
            remove();
            return false;
        }
    }
    return true;
}

void PolicyRoutes::remove()
{
    if (!_added || !_socket)
        return;
    // Cleared before the deletions, so a second call returns at once. Their results are ignored,
    // which lets this also clean up after an add() that stopped halfway.
    const Numbers numbers = *std::exchange(_added, std::nullopt);
    for (const int family : {AF_INET, AF_INET6}) {
        rtnl_rule *rule = makeRule(family, numbers);
        rtnl_rule_delete(_socket, rule, 0);
        rtnl_rule_put(rule);
        rtnl_route *route = makeRoute(family, numbers);
        rtnl_route_delete(_socket, route, 0);
        rtnl_route_put(route);
    }
}
