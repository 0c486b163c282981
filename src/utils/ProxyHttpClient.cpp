/*
 * Runs one GET at a time through a chain of awaits: get() asks _isProxyAvailable() which route to
 * take, gets that route's manager, then waits for the reply under a timer. The client may be
 * destroyed during either wait, so each coroutine holds its own copy of the _alive flag and reads
 * it before touching members again. The managers are made on first use and handed to
 * TimedGet::retire() at the end.
 */
#include "utils/ProxyHttpClient.h"

#include <QCoroNetworkReply>
#include <QDeadlineTimer>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>

#include "utils/Logger.h"
#include "utils/TimedGet.h"
#include "utils/TcpProbe.h"

using namespace std::chrono_literals;

ProxyHttpClient::ProxyHttpClient(QString proxyHost, quint16 proxyPort)
    : _proxyHost(std::move(proxyHost))
    , _proxyPort(proxyPort)
{
}

// What it started ends with it: a request in flight is aborted (its waiter resumes), and
// the managers go on a later turn.
ProxyHttpClient::~ProxyHttpClient()
{
    *_alive = false;
    TimedGet::retire(std::move(_proxy));
    TimedGet::retire(std::move(_direct));
}

QNetworkAccessManager &ProxyHttpClient::_proxyClient()
{
    // Also true after dispose(), which leaves the pointer null: the next request then makes a
    // fresh manager.
    if (!_proxy) {
        _proxy = std::make_unique<QNetworkAccessManager>();
        _proxy->setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, _proxyHost, _proxyPort));
    }
    return *_proxy;
}

QNetworkAccessManager &ProxyHttpClient::_directClient()
{
    if (!_direct) {
        _direct = std::make_unique<QNetworkAccessManager>();
        _direct->setProxy(QNetworkProxy::NoProxy); // the system proxy may point at our own core
    }
    return *_direct;
}

QCoro::Task<bool> ProxyHttpClient::_isProxyAvailable()
{
    // A negative result is cached as well, so a proxy that has just come up may be passed over
    // until the entry expires or resetProxyCheck() is called.
    if (_proxyAvailable && _lastProxyCheck.isValid() && _lastProxyCheck.elapsed() < 30'000)
        co_return *_proxyAvailable;
    const std::shared_ptr<bool> alive = _alive;
    const bool available = co_await TcpProbe::canConnect(_proxyHost, _proxyPort, 500ms);
    if (!*alive)
        co_return false;
    // The age counts from the end of the probe. Requests that start while it runs find no fresh
    // entry and probe for themselves.
    _proxyAvailable = available;
    _lastProxyCheck.start();
    co_return available;
}

QCoro::Task<ProxyHttpClient::Response> ProxyHttpClient::get(QUrl url, std::chrono::milliseconds timeout)
{
    // Started before the port test so that both waits share one budget: with 3000 ms given and 500
    // ms spent on the test, the exchange gets 2500 ms.
    const QDeadlineTimer deadline(timeout);
    const std::shared_ptr<bool> alive = _alive;
    const bool proxied = co_await _isProxyAvailable();
    if (!*alive)
        co_return Response{std::nullopt, QByteArray(), QStringLiteral("the client was closed")};
    if (proxied)
        Logger::info(QStringLiteral("ProxyHttpClient: 🔒 Прокси доступен, использую защищенное соединение"));
    else
        Logger::warning(QStringLiteral("ProxyHttpClient: ⚠️ Прокси недоступен, использую прямое соединение"));
    _lastProxied = proxied;
    QNetworkAccessManager &client = proxied ? _proxyClient() : _directClient();

    QNetworkRequest request(url);
    // The manager owns the reply and may be deleted during the wait; the QPointer then reads null
    // instead of dangling.
    QPointer<QNetworkReply> reply = client.get(request);
    const qint64 maxBytes = _maxBytes;
    bool tooLarge = false;
    AnswerLimit::watch(reply, _maxBytes, &tooLarge);
    bool timedOut = false;
    QTimer limit;
    limit.setSingleShot(true);
    TimedGet::abortAtDeadline(limit, reply, &timedOut);
    limit.start(std::chrono::milliseconds(std::max<qint64>(deadline.remainingTime(), 0)));
    co_await reply.data();
    limit.stop();
    Response response;
    // Nothing to delete here: the reply goes with its manager.
    if (!reply || !*alive) {
        response.error = QStringLiteral("the client was closed");
        co_return response;
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid())
        response.status = status.toInt();
    response.body = tooLarge ? QByteArray() : reply->readAll();
    // Both flags are looked at before the reply's own error, since an aborted reply would only
    // report a cancelled operation. HTTP errors such as 404 rank from ContentAccessDenied up, so
    // they leave `error` empty and show in `status`.
    if (tooLarge)
        response.error = QStringLiteral("the answer is larger than %1 bytes; refused").arg(maxBytes);
    else if (timedOut)
        response.error = QStringLiteral("timed out after %1 ms").arg(timeout.count());
    else if (reply->error() != QNetworkReply::NoError && reply->error() < QNetworkReply::ContentAccessDenied)
        response.error = reply->errorString();
    reply->deleteLater();
    co_return response;
}

void ProxyHttpClient::resetProxyCheck()
{
    _proxyAvailable.reset();
    _lastProxyCheck.invalidate();
    Logger::debug(QStringLiteral("ProxyHttpClient: Кэш проверки прокси сброшен"));
}

// _alive stays true, so the client can still be used afterwards.
void ProxyHttpClient::dispose()
{
    // Requests in flight end for their waiters; the managers go on a later turn.
    TimedGet::retire(std::move(_proxy));
    TimedGet::retire(std::move(_direct));
}
