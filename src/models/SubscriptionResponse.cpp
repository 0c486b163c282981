/*
 * Converts the subscription answer between JSON and a value object, and turns its share links into
 * server records on demand. fromJson stores the links as plain text, so a malformed link does not
 * fail the whole answer; it shows up only in getServers, which parses the links anew on each call
 * and leaves the response unchanged. Equality and hash use the same reduced set of parts.
 */
#include "models/SubscriptionResponse.h"

#include "utils/FormatError.h"
#include "utils/JsonFields.h"
#include "utils/SecretText.h"
#include "utils/LogCategories.h"

namespace {
// An absent key and an explicit null both give nullopt, so fromJson can choose a default with
// value_or; another type, such as an array, throws.
std::optional<Json> optionalObject(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    if (!it->is_object())
        throw FormatError(QStringLiteral("\"%1\" must be an object, got %2")
                              .arg(QLatin1String(key), QLatin1String(it->type_name())));
    return *it;
}
} // namespace

SubscriptionResponse::SubscriptionResponse(bool isFound, UserModel user, QStringList links, Json ssConfLinks,
                                           QString subscriptionUrl, std::optional<Json> happ)
    : _isFound(isFound)
    , _user(std::move(user))
    , _links(std::move(links))
    , _ssConfLinks(std::move(ssConfLinks))
    , _subscriptionUrl(std::move(subscriptionUrl))
    , _happ(std::move(happ))
{
}

SubscriptionResponse SubscriptionResponse::fromJson(const Json &object)
{
    JsonFields::requireObject(object, "a subscription");
    const bool isFound = JsonFields::boolean(object, "isFound", false);
    const auto user = optionalObject(object, "user");
    // Without a user, UserModel::fromJson reads an empty object and fills in its own defaults,
    // including the current time as the expiry.
    return SubscriptionResponse(isFound, UserModel::fromJson(user.value_or(Json::object())),
                                JsonFields::textList(object, "links"),
                                optionalObject(object, "ssConfLinks").value_or(Json::object()),
                                JsonFields::string(object, "subscriptionUrl", {}), optionalObject(object, "happ"));
}

Json SubscriptionResponse::toJson() const
{
    Json object = Json::object();
    object["isFound"] = _isFound;
    object["user"] = _user.toJson();
    Json links = Json::array();
    for (const QString &link : _links)
        links.push_back(JsonFields::toStd(link));
    object["links"] = std::move(links);
    object["ssConfLinks"] = _ssConfLinks;
    object["subscriptionUrl"] = JsonFields::toStd(_subscriptionUrl);
    // Left out when absent, whereas ssConfLinks is written in either case.
    if (_happ)
        object["happ"] = *_happ;
    return object;
}

QList<ServerModel> SubscriptionResponse::getServers() const
{
    qCDebug(lcSubscription) << "links in the subscription:" << _links.size();
    QList<ServerModel> servers;
    servers.reserve(_links.size());
    // Lives across the whole loop, so a later server can reuse the texts that earlier ones put in.
    QSet<QString> seen;
    for (qsizetype i = 0; i < _links.size(); ++i) {
        // Links carry user ids: the trace names them by number only.
        if (!_links[i].startsWith(QLatin1String("vless://"))) {
            qCDebug(lcSubscription) << "link" << i + 1 << "is not VLESS, skipped";
            continue;
        }
        try {
            servers.append(ServerModel::fromVlessLink(_links[i]));
            servers.last().shareTextsWith(seen);
            qCDebug(lcSubscription) << "link" << i + 1 << "parsed";
        } catch (const FormatError &e) {
            // A bad link costs only its own record: a valid VLESS link, a link of another scheme
            // and a malformed VLESS link together give one server.
            qCDebug(lcSubscription) << "link" << i + 1 << "skipped:" << e.message();
        }
    }
    qCDebug(lcSubscription) << "servers parsed:" << servers.size();
    return servers;
}

QString SubscriptionResponse::toString() const
{
    return QStringLiteral("SubscriptionResponse(isFound: ") + (_isFound ? QStringLiteral("true") : QStringLiteral("false"))
        + QStringLiteral(", user: ") + SecretText::mask(_user.shortUuid()) + QStringLiteral(", servers: ")
        + QString::number(_links.size()) + u')';
}

// Two responses whose links differ in text but not in number compare equal, so equality does not
// prove that the servers are unchanged.
bool SubscriptionResponse::operator==(const SubscriptionResponse &o) const
{
    return _isFound == o._isFound && _user == o._user && _links.size() == o._links.size()
        && _subscriptionUrl == o._subscriptionUrl;
}

// Must stay within the parts operator== compares: hashing the link texts, for example, would give
// equal responses different hashes.
size_t qHash(const SubscriptionResponse &r, size_t seed) noexcept
{
    return qHashMulti(seed, r.isFound(), r.user(), r.links().size(), r.subscriptionUrl());
}
