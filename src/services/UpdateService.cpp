/*
 * Builds one GET request from the options, sends it and sorts the answer into an update status.
 * The constructor fills in missing options, requestUrl() forms the address, and _check() tests the
 * exchange step by step, leaving at the first problem with an empty result. checkForUpdate() wraps
 * _check() and turns its exceptions into that same empty result. After dispose() there is no
 * network manager, and _check() returns before it sends anything.
 */
#include "services/UpdateService.h"

#include "platform/PlatformTraits.h"

#include <QCoreApplication>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QUrlQuery>

#include "utils/BuildSettings.h"
#include "utils/FormatError.h"
#include "utils/HttpText.h"
#include "utils/JsonFields.h"
#include "utils/LogCategories.h"
#include "utils/AnswerLimit.h"
#include "utils/TimedGet.h"

UpdateService::UpdateService(Options options)
    : _options(std::move(options))
    , _manager(std::make_unique<QNetworkAccessManager>())
{
    // Options given by the caller win; the build's values fill only what is empty. The version has
    // two fallbacks, because the application may not have set one.
    if (_options.baseUrl.isEmpty())
        _options.baseUrl = QUrl(BuildSettings::text(BuildSettings::updateBaseUrl));
    if (_options.version.isEmpty())
        _options.version = QCoreApplication::applicationVersion();
    if (_options.version.isEmpty())
        _options.version = BuildSettings::text(BuildSettings::appVersion);
    // The system proxy may still point at a core left behind: always go direct.
    _manager->setProxy(QNetworkProxy::NoProxy);
}

UpdateService::UpdateService()
    : UpdateService(Options{})
{
}

UpdateService::~UpdateService() = default;

void UpdateService::dispose()
{
    _manager.reset();
}

QString UpdateService::_shorten(const QString &text)
{
    return text.size() > 300 ? text.left(300) : text;
}

QUrl UpdateService::requestUrl() const
{
    QUrl url = _options.baseUrl;
    QString path = url.path();
    // A base path of "/v1/" becomes "/v1" and then "/v1/api/updates"; without this step it would
    // hold a double slash.
    if (path.endsWith(u'/'))
        path.chop(1);
    url.setPath(path + QStringLiteral("/api/updates"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("platform"), QString::fromLatin1(PlatformTraits::updatePlatform));
    query.addQueryItem(QStringLiteral("version"), _options.version);
    url.setQuery(query);
    return url;
}

QCoro::Task<UpdateCheckResult> UpdateService::checkForUpdate()
{
    // Parsing the answer can throw, and so does _check() itself on undecodable text; both end in
    // the log here.
    try {
        co_return co_await _check();
    } catch (const std::exception &e) {
        qCCritical(lcUpdate).noquote() << "UpdateService: unexpected error while checking for updates:" << e.what();
    }
    co_return UpdateCheckResult{};
}

QCoro::Task<UpdateCheckResult> UpdateService::_check()
{
    if (!_manager)
        co_return UpdateCheckResult{};
    const QUrl url = requestUrl();
    qCDebug(lcUpdate).noquote() << "UpdateService: GET" << url.toString();
    TimedGet::Result exchange = co_await TimedGet::get(_manager.get(), QNetworkRequest(url), _options.timeout, AnswerLimit::small);
    // Refers into `exchange`, which therefore has to stay alive until the end of the method.
    const TimedGet::Reply &reply = exchange.reply;
    // Size and time limits are tested before the transport, so each gets its own log line instead
    // of a general network error.
    if (exchange.tooLarge) {
        qCWarning(lcUpdate) << "UpdateService: the answer is larger than" << AnswerLimit::small << "bytes; refused";
        co_return UpdateCheckResult{};
    }

    if (exchange.timedOut) {
        qCWarning(lcUpdate) << "UpdateService: the update check timed out";
        co_return UpdateCheckResult{};
    }
    if (TimedGet::transportFailed(*reply)) {
        qCWarning(lcUpdate).noquote() << "UpdateService: network error:" << reply->errorString();
        co_return UpdateCheckResult{};
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Decoded before the status is tested, so that the debug preview also shows the text of an
    // error answer. A body that cannot be decoded is shown as empty and rejected further down.
    const std::optional<QString> body = HttpText::decodeBody(reply->readAll(), reply->rawHeader("Content-Type"));
    qCDebug(lcUpdate).noquote() << QStringLiteral("UpdateService: status=%1, bodyPreview=%2")
                                       .arg(status)
                                       .arg(_shorten(body.value_or(QString())));
    // Exactly 200 counts: even another success status such as 204 is ignored.
    if (status != 200) {
        qCWarning(lcUpdate).noquote()
            << QStringLiteral("UpdateService: non-200 response (%1), ignoring update check").arg(status);
        co_return UpdateCheckResult{};
    }
    if (!body)
        throw FormatError(QStringLiteral("the answer is not valid text in its character set"));
    const UpdateInfo info = UpdateInfo::fromJson(JsonFields::parse(body->toUtf8()));
    // Tested before needUpdate, so an answer with both flags set gives forceUpdate.
    if (info.forceUpdate) {
        qCInfo(lcUpdate).noquote() << QStringLiteral("UpdateService: force update required -> current=%1, minSupported=%2, latest=%3")
                                          .arg(info.currentVersion, info.minSupportedVersion, info.latestVersion);
        co_return UpdateCheckResult{UpdateStatus::forceUpdate, info};
    }
    if (info.needUpdate) {
        qCInfo(lcUpdate).noquote() << QStringLiteral("UpdateService: optional update available -> current=%1, latest=%2")
                                          .arg(info.currentVersion, info.latestVersion);
        co_return UpdateCheckResult{UpdateStatus::softUpdate, info};
    }
    qCInfo(lcUpdate).noquote() << QStringLiteral("UpdateService: no update needed (current=%1)").arg(info.currentVersion);
    // Unlike the failure results, this noUpdate carries the server's info.
    co_return UpdateCheckResult{UpdateStatus::noUpdate, info};
}
