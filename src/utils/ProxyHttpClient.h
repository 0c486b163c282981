#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QString>
#include <QUrl>

#include "models/LocalPorts.h"
#include "utils/AnswerLimit.h"

class QNetworkAccessManager;

// HTTP GETs that go through the core's local HTTP inbound (127.0.0.1:10809, HTTPS
// tunnelled with CONNECT) while that port answers, so that they leave through the
// tunnel, and directly (never through the system proxy) otherwise. Whether the port
// answers is tested at most every 30 seconds unless the test is reset. Runs on the event
// loop.
class ProxyHttpClient
{
public:
    struct Response
    {
        std::optional<int> status; // none when no answer came
        QByteArray body;
        QString error; // empty when the exchange completed
    };

    explicit ProxyHttpClient(QString proxyHost = QStringLiteral("127.0.0.1"), quint16 proxyPort = LocalPorts::http);
    ~ProxyHttpClient();

    // One GET with no extra headers; `timeout` covers the port test and the exchange. An
    // answer larger than 64 KB is refused (an error, no body).
    QCoro::Task<Response> get(QUrl url, std::chrono::milliseconds timeout);
    void resetProxyCheck();
    void dispose();

    // For tests and the log: whether the last request went through the proxy.
    bool lastRequestProxied() const { return _lastProxied; }

    QCoro::Task<bool> _isProxyAvailable();

private:
    QNetworkAccessManager &_proxyClient();
    QNetworkAccessManager &_directClient();

    QString _proxyHost;
    quint16 _proxyPort;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true); // false once destroyed
    std::unique_ptr<QNetworkAccessManager> _proxy;
    std::unique_ptr<QNetworkAccessManager> _direct;
    std::optional<bool> _proxyAvailable;
    QElapsedTimer _lastProxyCheck; // monotonic: a clock change does not stretch the cache
    bool _lastProxied = false;
    qint64 _maxBytes = AnswerLimit::small;
};
