/*
 * Fetches a subscription by its key with one GET request and hands back the parsed answer, or
 * throws an ApiException whose kind tells what went wrong. buildRequest() puts together the
 * address and headers; getSubscription() sends the request and then rules out failures in a fixed
 * order: size, time, transport, text encoding, and last the HTTP status. The exception's number is
 * the HTTP status where the status or the JSON decided the outcome, and 0 otherwise.
 */
#include "services/ApiService.h"

#include <QLocale>
#include <QNetworkProxy>
#include <QNetworkReply>

#include "utils/BuildSettings.h"
#include "models/ApiException.h"
#include "utils/FormatError.h"
#include "utils/HttpText.h"
#include "utils/JsonFields.h"
#include "utils/LogCategories.h"
#include "utils/AnswerLimit.h"
#include "utils/TimedGet.h"

namespace {

// Picks the errors shown to the user as having no internet. Any other transport error becomes
// loadFailed and carries the reply's own error text.
bool isConnectionFailure(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
        return true;
    default:
        return false;
    }
}
} // namespace

ApiService::ApiService(std::function<std::optional<QString>()> deviceId, Options options)
    : _deviceId(std::move(deviceId))
    , _options(std::move(options))
{
    // An address given in the options wins; the build's own is only the fallback.
    if (_options.baseUrl.isEmpty())
        _options.baseUrl = QUrl(BuildSettings::text(BuildSettings::apiBaseUrl));
    // The system proxy may point at the client's own core: never it. Direct, unless the
    // connection says otherwise for the whole application (the kill switch lets nothing
    // out but through the core: DivertedCore).
    _manager.setProxy(QNetworkProxy::DefaultProxy);
}

ApiService::ApiService(std::function<std::optional<QString>()> deviceId)
    : ApiService(std::move(deviceId), Options{})
{
}

QString ApiService::resolveLocale(QString localeName)
{
    // Qt names locales like "ru_RU", while language tags use a hyphen: the result is "ru-RU". An
    // empty name gives "en".
    localeName.replace(u'_', u'-');
    return localeName.isEmpty() ? QStringLiteral("en") : localeName;
}

QString ApiService::_resolveLocale()
{
    return resolveLocale(QLocale::system().name());
}

QNetworkRequest ApiService::buildRequest(const QString &key) const
{
    QUrl url = _options.baseUrl;
    // Works on the encoded form so that escapes already in the base address survive. A base path
    // of "/v1/" loses its last slash and becomes "/v1/api/sub/" plus the key, without a double
    // slash.
    QString path = url.path(QUrl::FullyEncoded);
    if (path.endsWith(u'/'))
        path.chop(1);
    // The key is one path segment: everything outside RFC 3986's unreserved set is escaped.
    path += QStringLiteral("/api/sub/") + QString::fromLatin1(QUrl::toPercentEncoding(key));
    // The path is already encoded, and StrictMode takes it as such: a key "a/b" stays the single
    // segment "a%2Fb". A malformed path makes the URL invalid, which getSubscription() tests
    // before sending.
    url.setPath(path, QUrl::StrictMode);

    QNetworkRequest request(url);
    request.setRawHeader("Accept", "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8");
    request.setRawHeader("User-Agent", "Vexlora/1.0/Windows");
    request.setRawHeader("Accept-Language", "ru-RU,ru;q=0.8,en-US;q=0.5,en;q=0.3");
    // The callback is asked for each request, so an identifier that appears later is picked up.
    // Without a callback, or with no or an empty identifier, the header is left out altogether.
    if (const auto hwid = _deviceId ? _deviceId() : std::nullopt; hwid && !hwid->isEmpty())
        request.setRawHeader("X-HWID", hwid->toUtf8());
    request.setRawHeader("X-Device-OS", "Windows");
    request.setRawHeader("X-Device-Locale", _resolveLocale().toUtf8());
    request.setRawHeader("X-Device-model", "Windows PC");
    return request;
}

QCoro::Task<SubscriptionResponse> ApiService::getSubscription(QString key)
{
    QNetworkRequest request = buildRequest(key);
    if (!request.url().isValid()) {
        qCCritical(lcApi) << "the subscription API address is not valid";
        throw ApiException({AuthFailure::Kind::loadFailed, QStringLiteral("invalid URL")}, 0);
    }
    TimedGet::Result exchange = co_await TimedGet::get(&_manager, request, _options.timeout, AnswerLimit::subscription);
    const TimedGet::Reply &reply = exchange.reply;
    // Size and time are looked at before the reply's own error, so that these two outcomes keep
    // their own message and kind.
    if (exchange.tooLarge) {
        qCCritical(lcApi) << "the subscription answer is larger than" << AnswerLimit::subscription << "bytes; refused";
        throw ApiException({AuthFailure::Kind::loadFailed, QStringLiteral("the answer is too large")}, 0);
    }

    if (exchange.timedOut) {
        qCCritical(lcApi) << "subscription request timed out";
        throw ApiException({AuthFailure::Kind::timeout, {}}, 0);
    }
    // No status at all, or a body cut off mid-transfer: the transport failed.
    if (TimedGet::transportFailed(*reply)) {
        const QString reason = reply->errorString();
        qCCritical(lcApi) << "subscription request failed:" << reply->error();
        if (isConnectionFailure(reply->error()))
            throw ApiException({AuthFailure::Kind::noInternet, {}}, 0);
        throw ApiException({AuthFailure::Kind::loadFailed, reason}, 0);
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Decoded before the status is considered: a body that is not valid text gives loadFailed
    // whatever the status, 404 included.
    const auto text = HttpText::decodeBody(reply->readAll(), reply->rawHeader("Content-Type"));
    if (!text) {
        qCCritical(lcApi) << "subscription answer is not valid text, status" << status;
        throw ApiException({AuthFailure::Kind::loadFailed, QStringLiteral("the answer is not valid text in its character set")}, 0);
    }
    if (status == 200) {
        try {
            co_return SubscriptionResponse::fromJson(JsonFields::requireObject(JsonFields::parse(text->toUtf8()), "the answer"));
        } catch (const FormatError &e) {
            // Text that is not JSON, JSON that is not an object and fields that do not fit may all
            // end here as parseFailed; the detail goes to the log alone.
            qCCritical(lcApi) << "cannot read the subscription answer:" << e.message();
            throw ApiException({AuthFailure::Kind::parseFailed, {}}, 200);
        }
    }
    qCCritical(lcApi) << "subscription API answered" << status;
    // Only 200 counts as success. For example, 404 means an invalid key, 503 a server error, and
    // 403 or even 204 falls through to apiError with the number as its detail.
    if (status == 404)
        throw ApiException({AuthFailure::Kind::invalidKey, {}}, 404);
    if (status >= 500)
        throw ApiException({AuthFailure::Kind::serverError, {}}, status);
    throw ApiException({AuthFailure::Kind::apiError, QString::number(status)}, status);
}
