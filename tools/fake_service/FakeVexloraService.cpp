/*
 * Runs a local HTTP server whose replies are set in advance. A route handler first records the
 * request, then picks an Answer and passes it to respond(), which sends it now, later or not at
 * all. Answers come from the setters or from a JSON document read by load(), and can be changed
 * between requests. Because recording comes first, a request that never gets a reply still appears
 * in the list.
 */
#include "fake_service/FakeVexloraService.h"

#include <QUrlQuery>

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QTimer>

FakeVexloraService::FakeVexloraService(QObject *parent)
    : QObject(parent)
{
    // The server passes the key already decoded, and that form is used for the lookup. A key
    // without an entry gets the current _unknownKey answer.
    _server.route("/api/sub/<arg>", [this](const QString &key, const QHttpServerRequest &request,
                                           QHttpServerResponder &&responder) {
        _requests.append({request.url().path(QUrl::FullyEncoded).toUtf8(), key, request.headers()});
        respond(_accounts.value(key, _unknownKey), std::move(responder));
    });
    _server.route("/api/updates", [this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
        // Removing scheme and authority leaves path and query, such as
        // /api/updates?platform=linux, so a test can check the parameters too.
        _requests.append({request.url().toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority), {}, request.headers()});
        const QString platform = QUrlQuery(request.url()).queryItemValue(QStringLiteral("platform"));
        // A missing platform parameter gives an empty string, which normally has no entry and so
        // falls back to the general answer.
        respond(_updateFor.value(platform, _update), std::move(responder));
    });
    // Shared by the lookup routes below, which have no key to store. The lambda is copied into
    // each handler because it goes out of scope when the constructor ends.
    const auto record = [this](const QHttpServerRequest &request) {
        _requests.append({request.url().toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority), {}, request.headers()});
    };
    _server.route("/", [this, record](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
        record(request);
        respond(_ipJson, std::move(responder));
    });
    _server.route("/ip", [this, record](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
        record(request);
        respond(_ipText, std::move(responder));
    });
    _server.route("/generate_204", [this, record](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
        record(request);
        respond(_connectivity, std::move(responder));
    });
    // The address in the path is recorded but does not affect the answer.
    _server.route("/json/<arg>", [this, record](const QString &, const QHttpServerRequest &request,
                                                QHttpServerResponder &&responder) {
        record(request);
        respond(_geolocation, std::move(responder));
    });
    // The same answer under ipwho.is's path: /ipwhois/{ip}.
    _server.route("/ipwhois/<arg>", [this, record](const QString &, const QHttpServerRequest &request,
                                                   QHttpServerResponder &&responder) {
        record(request);
        respond(_geolocation, std::move(responder));
    });
}

FakeVexloraService::~FakeVexloraService() = default;

quint16 FakeVexloraService::listen(quint16 port)
{
    // The port is kept for baseUrl(), which is needed when 0 was asked for and the system chose
    // one.
    _port = quint16(_server.listen(QHostAddress::LocalHost, port));
    return _port;
}

void FakeVexloraService::useTls(const QSslCertificate &certificate, const QSslKey &key)
{
    _server.sslSetup(certificate, key);
    // Read by baseUrl() to choose between https and http.
    _tls = true;
}

QUrl FakeVexloraService::baseUrl() const
{
    // Has a usable port only after listen() has succeeded; before that the port is 0.
    return QUrl(QStringLiteral("%1://127.0.0.1:%2").arg(_tls ? "https" : "http").arg(_port));
}

void FakeVexloraService::setAnswer(const QString &key, Answer answer)
{
    // Replaces an earlier answer for the same key, so an account can change during a test.
    _accounts.insert(key, std::move(answer));
}

void FakeVexloraService::setAccount(const QString &key, const Json &subscription)
{
    setAnswer(key, {200, QByteArray::fromStdString(subscription.dump()), "application/json; charset=utf-8",
                    std::chrono::milliseconds(0), false});
}

void FakeVexloraService::respond(const Answer &answer, QHttpServerResponder &&responder)
{
    // A responder can be moved but not copied, while the lambda below has to be copyable and may
    // outlive this call. Shared ownership allows both.
    auto held = std::make_shared<QHttpServerResponder>(std::move(responder));
    if (answer.neverAnswer) {
        // Keeps the responder alive as long as the service, so that the request stays open instead
        // of ending when this function returns.
        _silent.append(held);
        return;
    }
    // Copies the answer, because the handlers pass a temporary or a member that may be replaced
    // before a delayed send.
    const auto send = [held, answer] {
        held->write(answer.body, answer.contentType, QHttpServerResponder::StatusCode(answer.status));
    };
    // The timer has this object as its context, so a pending send is dropped if the service is
    // destroyed first.
    if (answer.delay.count() > 0)
        QTimer::singleShot(answer.delay, this, send);
    else
        send();
}

// Fields left out get defaults, so {"status": 500} alone is a valid entry: an empty body, sent at
// once. The default content type here includes a charset, unlike the one in Answer.
FakeVexloraService::Answer FakeVexloraService::answerFrom(const Json &json)
{
    Answer answer;
    answer.status = json.value("status", 200);
    answer.contentType = QByteArray::fromStdString(json.value("contentType", std::string("application/json; charset=utf-8")));
    answer.delay = std::chrono::milliseconds(json.value("delayMs", 0));
    answer.neverAnswer = json.value("neverAnswer", false);
    // A JSON string is sent without its quotes, which allows bodies that are not valid JSON. Other
    // values are written out as compact JSON.
    if (const auto body = json.find("body"); body != json.end())
        answer.body = QByteArray::fromStdString(body->is_string() ? body->get<std::string>() : body->dump());
    return answer;
}

// Adds to the present state: sections that are absent change nothing, and accounts already set
// stay unless the document names the same key.
void FakeVexloraService::load(const Json &document)
{
    if (const auto accounts = document.find("accounts"); accounts != document.end()) {
        for (const auto &[key, answer] : accounts->items())
            setAnswer(QString::fromStdString(key), answerFrom(answer));
    }
    if (const auto unknown = document.find("unknownKey"); unknown != document.end())
        _unknownKey = answerFrom(*unknown);
    if (const auto updates = document.find("updates"); updates != document.end())
        _update = answerFrom(*updates);
    if (const auto perPlatform = document.find("updatesFor"); perPlatform != document.end()) {
        for (const auto &[platform, answer] : perPlatform->items())
            setUpdateAnswer(QString::fromStdString(platform), answerFrom(answer));
    }
}

FakeVexloraService::Json FakeVexloraService::subscription(bool isFound, bool isActive, const QString &status,
                                                          const QStringList &links)
{
    // Starts as an array so that an empty list of links is written as [] and not as null.
    Json linkList = Json::array();
    for (const QString &link : links)
        linkList.push_back(link.toStdString());
    // The ordered JSON type keeps the fields in the order written here. Only daysLeft is derived,
    // 30 for an active account and 0 otherwise; status is passed on as given, so a test can
    // combine it freely with isActive.
    return Json{
        {"isFound", isFound},
        {"user",
         {{"shortUuid", "demo"},
          {"daysLeft", isActive ? 30 : 0},
          {"trafficUsed", "1.2 GB"},
          {"trafficLimit", "100 GB"},
          {"username", "demo-user"},
          {"expiresAt", "2030-01-01T00:00:00.000Z"},
          {"isActive", isActive},
          {"userStatus", status.toStdString()}}},
        {"links", linkList},
        {"ssConfLinks", Json::object()},
        {"subscriptionUrl", "https://subscription.vexlora.invalid/demo"},
    };
}
