#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include "models/IpInfo.h"
#include "utils/ProxyHttpClient.h"

// The public IP address and its location: an IP echo service (ipify, then a fallback),
// then the geolocation in Russian (ipwho.is or ip-api answers), all through the proxy-aware client so that
// while connected the tunnel's exit shows. Never throws; failures end in IpInfo's status
// texts. Runs on the event loop.
class IpInfoService
{
public:
    struct Options
    {
        QUrl ipifyUrl;       // empty: the build setting
        QUrl ipEchoUrl;      // empty: the build setting
        // An address whose path holds `{ip}` (ipwho.is's form), or an origin for ip-api's
        // /json/{ip}; empty: the build setting.
        QUrl geolocationUrl;
        std::chrono::milliseconds requestTimeout{10'000};
        std::chrono::milliseconds retryDelay{1000};
    };

    IpInfoService(std::unique_ptr<ProxyHttpClient> client, Options options);
    explicit IpInfoService(std::unique_ptr<ProxyHttpClient> client) : IpInfoService(std::move(client), Options()) {}
    ~IpInfoService();
    IpInfoService(const IpInfoService &) = delete;
    IpInfoService &operator=(const IpInfoService &) = delete;

    // Two attempts, a second apart; a known address with an unknown location is a success.
    QCoro::Task<IpInfo> getIpInfoWithRetry();
    QCoro::Task<IpInfo> getIpInfo();
    QCoro::Task<std::optional<QString>> _fetchIpAddress();
    QCoro::Task<std::optional<IpInfo>> _fetchLocationInfo(QString ip);
    void resetProxyCheck() { _client->resetProxyCheck(); }
    // The language the location is asked in ("ru" or "en"; anything else is Russian): the
    // `lang` of ip-api's form, and of an address form that names one.
    void setLanguage(const QString &language) { _language = language == u"en" ? QStringLiteral("en") : QStringLiteral("ru"); }
    const QString &language() const { return _language; }
    void dispose() { _client->dispose(); }

    ProxyHttpClient &client() { return *_client; }

private:
    std::unique_ptr<ProxyHttpClient> _client;
    Options _options;
    QString _language = QStringLiteral("ru");
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true); // false once destroyed
};
