/*
 * Decides whether a core configuration handed in by a caller may be run, and rewrites it so that
 * its outbound traffic carries the given mark. The checks run in order, log section, file
 * references, inbounds, outbounds, and the first failure returns its reason as text. On the way
 * the transparent port, the server's address and port and the presence of a direct route are
 * gathered into Checked, together with the marked configuration.
 */
#include "helper/CoreConfigCheck.h"

#include <set>

namespace {
using Refusal = std::optional<QString>;

QString text(const std::string &value)
{
    return QString::fromStdString(value);
}

bool isLoopback(const Json &listen)
{
    if (!listen.is_string())
        return false;
    const QHostAddress address(text(listen.get<std::string>()));
    return !address.isNull() && address.isLoopback();
}

// Anything that would make the core read or write a file of the caller's choosing.
Refusal namesAFile(const Json &value, const std::string &key)
{
    // Judged by the key alone, whatever the value: "certificateFile" is refused even when its
    // value is empty.
    if (key.size() >= 4 && (key.ends_with("File") || key.ends_with("file")))
        return QStringLiteral("the configuration names a file (%1)").arg(text(key));
    if (value.is_string()) {
        const std::string &string = value.get_ref<const std::string &>();
        // These prefixes point to a file from within an ordinary string, so the key says nothing
        // and the value must be looked at.
        if (string.starts_with("ext:") || string.starts_with("ext-") || string.starts_with("file:"))
            return QStringLiteral("the configuration names a file (%1)").arg(text(key));
        return std::nullopt;
    }
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (Refusal refusal = namesAFile(it.value(), it.key()))
                return refusal;
        }
    } else if (value.is_array()) {
        for (const Json &item : value) {
            // Items have no key of their own and are checked under the array's, which the refusal
            // then names.
            if (Refusal refusal = namesAFile(item, key))
                return refusal;
        }
    }
    return std::nullopt;
}

Refusal checkLog(const Json &config)
{
    const auto log = config.find("log");
    if (log == config.end())
        return std::nullopt;
    if (!log->is_object())
        return QStringLiteral("the log section is not an object");
    // An allow list: a key not known here is refused, so a new log option cannot bring in a path
    // unnoticed. "access" and "error" pass only as "" or "none".
    for (auto it = log->begin(); it != log->end(); ++it) {
        if (it.key() == "loglevel" || it.key() == "dnsLog")
            continue;
        if ((it.key() == "access" || it.key() == "error") && it->is_string()
            && (it->get<std::string>().empty() || it->get<std::string>() == "none"))
            continue;
        return QStringLiteral("the log section names a file (%1)").arg(text(it.key()));
    }
    return std::nullopt;
}
} // namespace

std::variant<CoreConfigCheck::Checked, QString> CoreConfigCheck::check(const QByteArray &document, quint32 coreMark)
{
    // With exceptions turned off, broken text gives a discarded value, which is not an object and
    // so fails the next test.
    Json config = Json::parse(document.constData(), document.constData() + document.size(), nullptr, false);
    if (!config.is_object())
        return QStringLiteral("the configuration is not a JSON object");
    if (Refusal refusal = checkLog(config))
        return *refusal;
    // Works on a copy, because the log section has had its own stricter check and must stay in the
    // configuration that is returned.
    Json withoutLog = config;
    withoutLog.erase("log");
    if (Refusal refusal = namesAFile(withoutLog, {}))
        return *refusal;

    Checked checked;
    static const std::set<std::string> inboundKinds = {"socks", "http", "dokodemo-door"};
    const auto inbounds = config.find("inbounds");
    if (inbounds == config.end() || !inbounds->is_array() || inbounds->empty())
        return QStringLiteral("the configuration has no inbounds");
    for (const Json &inbound : *inbounds) {
        if (!inbound.is_object() || !inboundKinds.count(inbound.value("protocol", std::string())))
            return QStringLiteral("an inbound is not SOCKS, HTTP or dokodemo-door");
        if (!isLoopback(inbound.value("listen", Json())))
            return QStringLiteral("an inbound listens beyond loopback");
        const Json port = inbound.value("port", Json());
        // Negative numbers, fractions and ports written as strings are not unsigned numbers and
        // fail here, before get<unsigned>() could convert them.
        if (!port.is_number_unsigned() || port.get<unsigned>() == 0 || port.get<unsigned>() > 65535)
            return QStringLiteral("an inbound has no valid port");
        const Json tproxy = inbound.value("streamSettings", Json::object()).value("sockopt", Json::object()).value("tproxy", Json());
        if (tproxy.is_string() && tproxy.get<std::string>() == "tproxy") {
            const auto value = quint16(port.get<unsigned>());
            // Several transparent inbounds may exist, one per address family for example, but
            // Checked has room for one port, so they must share it.
            if (checked.transparentPort && *checked.transparentPort != value)
                return QStringLiteral("the transparent inbounds differ in port");
            checked.transparentPort = value;
        }
    }

    const auto outbounds = config.find("outbounds");
    if (outbounds == config.end() || !outbounds->is_array() || outbounds->empty())
        return QStringLiteral("the configuration has no outbounds");
    // Collected while the outbounds are walked, because the routing rules below refer to them by
    // tag.
    std::set<std::string> freedomTags;
    bool serverFound = false;
    for (Json &outbound : *outbounds) {
        if (!outbound.is_object())
            return QStringLiteral("an outbound is not an object");
        const std::string protocol = outbound.value("protocol", std::string());
        if (protocol == "freedom")
            freedomTags.insert(outbound.value("tag", std::string()));
        if (protocol == "vless" || protocol == "vmess" || protocol == "trojan") {
            // Checked describes a single server, so a second one is refused rather than
            // overwriting the first.
            if (serverFound)
                return QStringLiteral("the configuration has more than one server");
            const Json vnext = outbound.value("settings", Json::object()).value("vnext", Json::array());
        const Json server = vnext.is_array() && !vnext.empty() ? vnext.front() : Json::object();
            const QHostAddress address(text(server.value("address", std::string())));
            const Json port = server.value("port", Json());
            if (address.isNull())
                return QStringLiteral("the server is not given as an address");
            if (!port.is_number_unsigned() || port.get<unsigned>() == 0 || port.get<unsigned>() > 65535)
                return QStringLiteral("the server has no valid port");
            checked.serverAddress = address;
            checked.serverPort = quint16(port.get<unsigned>());
            serverFound = true;
        }
        // The loop holds a reference into `config`, so this changes the result itself. operator[]
        // creates the missing sections, and a mark set by the caller is replaced, on each outbound
        // and not just the server's.
        outbound["streamSettings"]["sockopt"]["mark"] = coreMark;
    }
    if (!serverFound)
        return QStringLiteral("the configuration has no server");
    const Json rules = config.value("routing", Json::object()).value("rules", Json::array());
    for (const Json &rule : rules) {
        // One rule leading to a "freedom" outbound is enough; the rule's own conditions are not
        // looked at.
        if (rule.is_object() && freedomTags.count(rule.value("outboundTag", std::string())))
            checked.hasDirectRoute = true;
    }
    // Lookups the core makes itself leave marked too: its DNS outbound is one of the above.
    checked.config = std::move(config);
    return checked;
}
