#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QUrl>

#include "models/SubscriptionResponse.h"

// The client of the subscription API: one GET of /api/sub/{key} with the device headers.
// Never follows the system proxy (which points at the client itself while connected);
// TLS is verified. No request is ever repeated. Neither the key nor the URL is logged.
class ApiService
{
public:
    struct Options
    {
        QUrl baseUrl;                                  // empty: the build's subscription API
        std::chrono::milliseconds timeout{30'000};     // for the whole exchange
    };

    // `deviceId` gives the device identifier to send; none or empty leaves X-HWID out.
    ApiService(std::function<std::optional<QString>()> deviceId, Options options);
    explicit ApiService(std::function<std::optional<QString>()> deviceId);

    // Throws ApiException only, with the texts the access key screen shows.
    QCoro::Task<SubscriptionResponse> getSubscription(QString key);

    // The user's locale for X-Device-Locale: "_" becomes "-", empty gives "en".
    static QString _resolveLocale();
    static QString resolveLocale(QString localeName);
    // The request the API expects for `key` (exposed for tests).
    QNetworkRequest buildRequest(const QString &key) const;

private:
    std::function<std::optional<QString>()> _deviceId;
    Options _options;
    QNetworkAccessManager _manager;
};
