#pragma once

#include <optional>

#include <QList>
#include <QString>
#include <QStringList>

#include "models/ServerModel.h"
#include "models/UserModel.h"
#include "utils/Json.h"

// The subscription API's answer: whether the key is known, the user's record and the
// server share links. ssConfLinks, subscriptionUrl and happ are carried, not used.
class SubscriptionResponse
{
public:
    SubscriptionResponse(bool isFound, UserModel user, QStringList links, Json ssConfLinks, QString subscriptionUrl,
                         std::optional<Json> happ);

    // Throws FormatError on a value of the wrong type.
    static SubscriptionResponse fromJson(const Json &object);
    Json toJson() const;

    // The VLESS links parsed into records, in link order; other and broken links are skipped.
    QList<ServerModel> getServers() const;

    bool isFound() const { return _isFound; }
    const UserModel &user() const { return _user; }
    const QStringList &links() const { return _links; }
    const Json &ssConfLinks() const { return _ssConfLinks; }
    const QString &subscriptionUrl() const { return _subscriptionUrl; }
    const std::optional<Json> &happ() const { return _happ; }

    QString toString() const;
    // Over isFound, user, the number of links and subscriptionUrl.
    bool operator==(const SubscriptionResponse &other) const;

private:
    bool _isFound;
    UserModel _user;
    QStringList _links;
    Json _ssConfLinks; // an object
    QString _subscriptionUrl;
    std::optional<Json> _happ; // an object when present
};

size_t qHash(const SubscriptionResponse &response, size_t seed = 0) noexcept;
