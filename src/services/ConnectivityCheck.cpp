/*
 * Sends one timed GET to a fixed address over one of two routes and turns the outcome into a
 * Result with a duration and a reason for failure. Each route has its own network manager, made on
 * its first probe with the proxy that _options asks for at that moment. The port setters therefore
 * update _options and also any manager that already exists.
 */
#include "services/ConnectivityCheck.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QMetaObject>
#include <QNetworkReply>
#include <QNetworkRequest>

#include "utils/BuildSettings.h"
#include "utils/AnswerLimit.h"
#include "utils/TimedGet.h"

ConnectivityCheck::ConnectivityCheck(Options options) : _options(std::move(options))
{
    if (_options.url.isEmpty())
        _options.url = QUrl(BuildSettings::text(BuildSettings::connectivityUrl));
}

ConnectivityCheck::ConnectivityCheck() : ConnectivityCheck(Options()) {}


// Hands both managers to TimedGet::retire() instead of letting them go with the members; the
// pointer is null for a route that was not probed.
ConnectivityCheck::~ConnectivityCheck()
{
    TimedGet::retire(std::move(_tunnel));
    TimedGet::retire(std::move(_direct));
}

// Creates the route's manager on first use, so ports set before that need no further step. A
// directPort of 0 gives an explicit NoProxy.
QNetworkAccessManager &ConnectivityCheck::manager(Route route)
{
    std::unique_ptr<QNetworkAccessManager> &slot = route == Route::tunnel ? _tunnel : _direct;
    if (!slot) {
        slot = std::make_unique<QNetworkAccessManager>();
        // Never the system proxy: that is the tunnel itself while connected.
        slot->setProxy(route == Route::tunnel ? QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), _options.tunnelPort)
                       : _options.directPort ? QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), _options.directPort)
                                             : QNetworkProxy(QNetworkProxy::NoProxy));
    }
    return *slot;
}

void ConnectivityCheck::setTunnelPort(quint16 port)
{
    if (port == _options.tunnelPort)
        return;
    // Kept even when no manager exists yet: manager() reads it on creation.
    _options.tunnelPort = port;
    // The next requests go to the new port; one in flight finishes on the old.
    if (_tunnel)
        _tunnel->setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), port));
}

void ConnectivityCheck::setDirectPort(quint16 port)
{
    if (port == _options.directPort)
        return;
    _options.directPort = port;
    if (_direct)
        _direct->setProxy(port ? QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), port)
                               : QNetworkProxy(QNetworkProxy::NoProxy));
}

// Takes the status as 0 when there was none. A 502 counts as the core speaking for its server,
// while a 500 is left as the address's own answer.
bool ConnectivityCheck::serverDidNotAnswer(QNetworkReply::NetworkError error, int status)
{
    return status == 502 || status == 503 || status == 504 || error == QNetworkReply::RemoteHostClosedError
        || error == QNetworkReply::ProxyConnectionClosedError;
}

QCoro::Task<ConnectivityCheck::Result> ConnectivityCheck::probe(Route route)
{
    return probe(route, _options.timeout);
}

QCoro::Task<ConnectivityCheck::Result> ConnectivityCheck::probe(Route route, std::chrono::milliseconds timeout)
{
    QNetworkRequest request(_options.url);
    // A redirect has to arrive as itself: a 302 already proves the route works, and following it
    // would test another address.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // An answer from a cache would say nothing about the route.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    QElapsedTimer clock;
    clock.start();
    const TimedGet::Result answer = co_await TimedGet::get(&manager(route), request, timeout, AnswerLimit::small);
    Result result;
    result.milliseconds = int(clock.elapsed());
    const QVariant status = answer.reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    result.timedOut = answer.timedOut;
    // The order matters. A timeout or an oversized answer is named first, whatever else the reply
    // reports. The tunnel test precedes the two status tests, which would otherwise show a bare
    // network error or "HTTP 502". The deadline is given in seconds: 2500 ms reads as 2.5.
    if (answer.timedOut)
        result.failure = QCoreApplication::translate("ConnectivityCheck", "нет ответа за %1 с").arg(timeout.count() / 1000.0);
    else if (answer.tooLarge)
        result.failure = QCoreApplication::translate("ConnectivityCheck", "слишком длинный ответ");
    else if (route == Route::tunnel && serverDidNotAnswer(answer.reply->error(), status.toInt()))
        // The core answers the request itself when its server does not: a gateway error
        // or a connection it closes, which is not the address's own answer.
        result.failure = QCoreApplication::translate("ConnectivityCheck", "сервер не ответил");
    else if (!status.isValid())
        result.failure = answer.reply->errorString();
    else if (status.toInt() < 200 || status.toInt() >= 400)
        result.failure = QCoreApplication::translate("ConnectivityCheck", "ответ HTTP %1").arg(status.toInt());
    else
        result.ok = true;
    co_return result;
}
