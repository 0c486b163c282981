/*
 * Finds the public IP address and its location through the HTTP client it is given.
 * getIpInfoWithRetry() repeats getIpInfo(), which first gets the address from _fetchIpAddress() (a
 * main source, then a fallback) and then passes it to _fetchLocationInfo(). Failures are logged
 * and become plain values: without an address the result is IpInfo::error(), without a location it
 * is the address alone. The shared _alive flag tells a resumed coroutine whether the service still
 * exists.
 */
#include "services/IpInfoService.h"

#include <QUrlQuery>
#include <QCoroTimer>

#include "utils/BuildSettings.h"
#include "utils/JsonFields.h"
#include "utils/Logger.h"
#include "utils/Utf8.h"

namespace {
// The origin with this path (and query), whatever path the origin came with.
QUrl at(QUrl origin, const QString &encodedPath, const QString &query = {})
{
    // Works on the encoded path and sets it in StrictMode, so escapes stay as they are; the
    // default mode of setPath() would turn each "%" into "%25". Dropping the final slash avoids a
    // double one: "/v1/" with "/ip" gives "/v1/ip", and "/" gives "/ip".
    QString path = origin.path(QUrl::FullyEncoded);
    if (path.endsWith(u'/'))
        path.chop(1);
    origin.setPath(path + encodedPath, QUrl::StrictMode);
    // Without a query of its own the call keeps the one the origin came with.
    if (!query.isEmpty())
        origin.setQuery(query);
    return origin;
}

// The status and the length only: an answer from outside never goes into the log whole.
void logResponse(const QString &source, const ProxyHttpClient::Response &response)
{
    // A response without a status is logged as 0.
    Logger::info(QStringLiteral("IpInfoService: 📡 Ответ от %1: StatusCode=%2, %3 bytes")
                     .arg(source)
                     .arg(response.status.value_or(0))
                     .arg(response.body.size()));
}
} // namespace

// Addresses left empty in the options are filled from the build settings; those that are given
// stay.
IpInfoService::IpInfoService(std::unique_ptr<ProxyHttpClient> client, Options options)
    : _client(std::move(client))
    , _options(std::move(options))
{
    if (_options.ipifyUrl.isEmpty())
        _options.ipifyUrl = QUrl(BuildSettings::text(BuildSettings::ipifyUrl));
    if (_options.ipEchoUrl.isEmpty())
        _options.ipEchoUrl = QUrl(BuildSettings::text(BuildSettings::ipEchoUrl));
    if (_options.geolocationUrl.isEmpty())
        _options.geolocationUrl = QUrl(BuildSettings::text(BuildSettings::geolocationUrl));
}

// Coroutines that are still waiting hold their own share of the flag, so they can read it after
// the members are gone.
IpInfoService::~IpInfoService()
{
    *_alive = false;
}

QCoro::Task<IpInfo> IpInfoService::getIpInfoWithRetry()
{
    // The wait between attempts may outlast the service (a sign-out, the end of the process).
    const std::shared_ptr<bool> alive = _alive;
    constexpr int attempts = 2;
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        Logger::info(QStringLiteral("IpInfoService: Попытка %1 из %2...").arg(attempt).arg(attempts));
        try {
            const IpInfo info = co_await getIpInfo();
            // Failure is recognised by comparing the address with those of the two placeholder
            // values. The location is not looked at, so a missing one alone does not cause another
            // attempt.
            if (info.ip() != IpInfo::empty().ip() && info.ip() != IpInfo::error().ip())
                co_return info;
            if (attempt < attempts)
                Logger::info(QStringLiteral("IpInfoService: Ожидание 1с перед следующей попыткой..."));
        } catch (const std::exception &e) {
            Logger::error(QStringLiteral("IpInfoService: Ошибка в попытке %1: %2").arg(attempt).arg(QString::fromUtf8(e.what())));
        }
        // Only attempt 1 waits; after attempt 2 the loop ends and the error value is returned.
        if (attempt < attempts) {
            co_await QCoro::sleepFor(_options.retryDelay);
            // Reads the local copy of the flag, because the member may have gone during the wait.
            if (!*alive)
                co_return IpInfo::error();
        }
    }
    Logger::error(QStringLiteral("IpInfoService: Все попытки исчерпаны"));
    co_return IpInfo::error();
}

QCoro::Task<IpInfo> IpInfoService::getIpInfo()
{
    try {
        Logger::info(QStringLiteral("IpInfoService: Запрос информации о IP адресе..."));
        // A lookup may outlast the service: its requests then end at once, and nothing of
        // the service is touched after.
        const std::shared_ptr<bool> alive = _alive;
        const std::optional<QString> ip = co_await _fetchIpAddress();
        // Checked before the next call, since _fetchLocationInfo() reads the options, the language
        // and the client.
        if (!*alive)
            co_return IpInfo::error();
        if (!ip) {
            Logger::error(QStringLiteral("IpInfoService: Не удалось получить IP адрес"));
            co_return IpInfo::error();
        }
        Logger::info(QStringLiteral("IpInfoService: IP адрес получен: ") + *ip);
        const std::optional<IpInfo> location = co_await _fetchLocationInfo(*ip);
        // The address is still worth showing, so a failed location lookup does not turn the whole
        // result into an error.
        if (!location) {
            Logger::warning(QStringLiteral("IpInfoService: Не удалось получить информацию о местоположении"));
            co_return IpInfo::addressOnly(*ip);
        }
        Logger::info(QStringLiteral("IpInfoService: Информация получена: ") + location->fullLocation());
        co_return *location;
    } catch (const std::exception &e) {
        Logger::error(QStringLiteral("IpInfoService: Ошибка при получении информации: ") + QString::fromUtf8(e.what()));
        Logger::error(QStringLiteral("StackTrace: (not available)"));
        co_return IpInfo::error();
    }
}

// Asks ipify for JSON first and the echo service for plain text second. A transport error, a
// status other than 200, an unreadable body or an empty address each lead on to the second source;
// none is returned when both fail.
QCoro::Task<std::optional<QString>> IpInfoService::_fetchIpAddress()
{
    const std::shared_ptr<bool> alive = _alive;
    {
        const ProxyHttpClient::Response response =
            co_await _client->get(at(_options.ipifyUrl, QStringLiteral("/"), QStringLiteral("format=json")), _options.requestTimeout);
        // The fallback below uses _client and _options again, so a service that has gone must stop
        // here.
        if (!*alive)
            co_return std::nullopt;
        if (!response.error.isEmpty()) {
            Logger::error(QStringLiteral("IpInfoService: ❌ Ошибка при запросе к ipify: ") + response.error);
        } else {
            logResponse(QStringLiteral("ipify"), response);
            // Declared outside the try block so that a body that cannot be parsed leaves it empty
            // and the check below moves on to the fallback.
            std::optional<QString> ip;
            try {
                const Json json = JsonFields::requireObject(JsonFields::parse(response.body), "the ipify answer");
                ip = JsonFields::optionalString(json, "ip");
            } catch (const std::exception &e) {
                // A parse error is worth logging only for a 200: with another status the body need
                // not be JSON, and the status has been logged already.
                if (response.status == 200)
                    Logger::error(QStringLiteral("IpInfoService: ❌ Ошибка при запросе к ipify: ") + QString::fromUtf8(e.what()));
            }
            if (response.status == 200 && ip && !ip->isEmpty()) {
                Logger::info(QStringLiteral("IpInfoService: ✅ IP получен через основной API: ") + *ip);
                co_return ip;
            }
            Logger::warning(QStringLiteral("IpInfoService: ⚠️ Основной API не ответил, пробую fallback"));
        }
    }
    // After this wait only the local response is used, so the flag is not checked again.
    const ProxyHttpClient::Response response =
        co_await _client->get(at(_options.ipEchoUrl, QStringLiteral("/ip")), _options.requestTimeout);
    if (!response.error.isEmpty()) {
        Logger::error(QStringLiteral("IpInfoService: ❌ Ошибка при запросе к fallback API: ") + response.error);
    } else {
        logResponse(QStringLiteral("fallback"), response);
        // The body is the address itself as text; trimming removes a line end around it, which
        // would otherwise travel into the geolocation path.
        const QString ip = Utf8::toText(response.body).trimmed();
        if (response.status == 200 && !ip.isEmpty()) {
            Logger::info(QStringLiteral("IpInfoService: ✅ IP получен через fallback API: ") + ip);
            co_return ip;
        }
    }
    Logger::error(QStringLiteral("IpInfoService: ❌ Все попытки получения IP провалились"));
    co_return std::nullopt;
}

// Accepts two forms of geolocation address: a template with "{ip}" in its path, where the address
// is put in place, or a bare origin, to which "/json/" and the address are appended. None means no
// location, whatever the cause.
QCoro::Task<std::optional<IpInfo>> IpInfoService::_fetchLocationInfo(QString ip)
{
    // The address is one path segment: anything a segment does not allow is escaped.
    const QString segment = QString::fromLatin1(QUrl::toPercentEncoding(ip));
    QUrl url = _options.geolocationUrl;
    // In the fully encoded path the braces of "{ip}" read "%7Bip%7D", which is why that text is
    // searched for. Hex digits may come in either case.
    QString path = url.path(QUrl::FullyEncoded);
    if (path.contains(QLatin1String("%7Bip%7D"), Qt::CaseInsensitive)) {
        // StrictMode keeps the escapes of `segment`: a colon of an IPv6 address stays "%3A".
        url.setPath(path.replace(QLatin1String("%7Bip%7D"), segment, Qt::CaseInsensitive), QUrl::StrictMode);
        QUrlQuery query(url);
        // The language is set only where the template already has a `lang` item; a template
        // without one keeps its query untouched.
        if (query.hasQueryItem(QStringLiteral("lang"))) {
            query.removeAllQueryItems(QStringLiteral("lang"));
            query.addQueryItem(QStringLiteral("lang"), _language);
            url.setQuery(query);
        }
    } else { // an origin: ip-api's paths
        url = at(url, QStringLiteral("/json/") + segment, QStringLiteral("lang=") + _language);
    }
    Logger::info(QStringLiteral("IpInfoService: 🌍 Запрос геолокации для IP: ") + ip);
    Logger::info(QStringLiteral("IpInfoService: 🌍 URL: ") + url.toString());
    const ProxyHttpClient::Response response = co_await _client->get(url, _options.requestTimeout);
    if (!response.error.isEmpty()) {
        Logger::error(QStringLiteral("IpInfoService: ❌ Ошибка при запросе к ip-api: ") + response.error);
        co_return std::nullopt;
    }
    logResponse(QStringLiteral("ip-api"), response);
    if (response.status != 200) {
        Logger::warning(QStringLiteral("IpInfoService: ⚠️ ip-api ответил кодом %1").arg(response.status.value_or(0)));
        co_return std::nullopt;
    }
    try {
        const Json json = JsonFields::requireObject(JsonFields::parse(response.body), "the ip-api answer");
        // ipwho.is's answers say `success` (true or false); ip-api's say `status`.
        const auto success = json.find("success");
        // The presence of `success` alone picks the answer format, whatever its value. Both
        // formats are then reduced to one status text, and only a boolean true becomes "success":
        // a string "true" gives "fail".
        const bool ipWhoIs = success != json.end();
        const QString status = ipWhoIs ? (success->is_boolean() && success->get<bool>() ? QStringLiteral("success")
                                                                                          : QStringLiteral("fail"))
                                       : JsonFields::string(json, "status", {});
        if (status == u"success") {
            Logger::info(QStringLiteral("IpInfoService: ✅ Геолокация получена успешно"));
            // The address that was asked for is passed along with the answer.
            co_return IpInfo::fromIpApiJson(json, ip);
        }
        Logger::warning(QStringLiteral("IpInfoService: ⚠️ ip-api вернул статус: ") + status);
        if (const auto message = JsonFields::optionalString(json, "message"))
            Logger::warning(QStringLiteral("IpInfoService: ⚠️ Сообщение: ") + *message);
    } catch (const std::exception &e) {
        Logger::error(QStringLiteral("IpInfoService: ❌ Ошибка при запросе к ip-api: ") + QString::fromUtf8(e.what()));
    }
    // Reached after a refused lookup or an unreadable answer; getIpInfo() then falls back to the
    // address alone.
    co_return std::nullopt;
}
