#pragma once

#include <chrono>
#include <memory>

#include <QHash>
#include <QHttpServer>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QSslKey>
#include <QUrl>

#include <nlohmann/json.hpp>

class QHttpServerResponder;

// A fake of the vendor's service on 127.0.0.1: the subscription API (/api/sub/{key})
// answering from a set of accounts, and the update endpoint (/api/updates); also the
// public lookups the client makes, at the same origin: the IP echo in JSON ("/"), in
// plain text ("/ip"), and the geolocation ("/json/{ip}"). Every answer
// can be any status, body and Content-Type, late, or never. Every request is recorded
// with its headers in the order they came.
class FakeVexloraService : public QObject
{
    Q_OBJECT

public:
    using Json = nlohmann::ordered_json;

    struct Answer
    {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json";
        std::chrono::milliseconds delay{0};
        bool neverAnswer = false; // accept, read the request, keep the connection, say nothing
    };

    struct Request
    {
        QByteArray path; // as sent, percent-encoded
        QString key;     // decoded, for /api/sub
        QList<QPair<QByteArray, QByteArray>> headers;
    };

    explicit FakeVexloraService(QObject *parent = nullptr);
    ~FakeVexloraService() override;

    // Serves HTTPS with this certificate; call before listen().
    void useTls(const QSslCertificate &certificate, const QSslKey &key);
    // Listens on 127.0.0.1 only; 0 for a free port. Returns the port, 0 on failure.
    quint16 listen(quint16 port = 0);
    QUrl baseUrl() const;

    void setAnswer(const QString &key, Answer answer);
    // A 200 answer with this subscription document.
    void setAccount(const QString &key, const Json &subscription);
    // For keys without an answer of their own (404 with an empty body by default).
    void setUnknownKeyAnswer(Answer answer) { _unknownKey = std::move(answer); }
    // For every platform, or for the one named ("windows", "linux") in the request.
    void setUpdateAnswer(Answer answer) { _update = std::move(answer); }
    void setUpdateAnswer(const QString &platform, Answer answer) { _updateFor.insert(platform, std::move(answer)); }
    void setIpJsonAnswer(Answer answer) { _ipJson = std::move(answer); }
    void setIpTextAnswer(Answer answer) { _ipText = std::move(answer); }
    void setGeolocationAnswer(Answer answer) { _geolocation = std::move(answer); }
    // The connectivity address, /generate_204 (204, empty body, by default).
    void setConnectivityAnswer(Answer answer) { _connectivity = std::move(answer); }

    // {"accounts": {key: answer}, "unknownKey": answer, "updates": answer,
    // "updatesFor": {platform: answer}}, where an
    // answer is {"status", "contentType", "delayMs", "neverAnswer", "body"} and a body
    // that is not a string is sent as JSON text.
    void load(const Json &document);

    const QList<Request> &requests() const { return _requests; }
    void clearRequests() { _requests.clear(); }

    // A subscription document for an account, for tests and samples.
    static Json subscription(bool isFound, bool isActive, const QString &status, const QStringList &links);

private:
    void respond(const Answer &answer, QHttpServerResponder &&responder);
    static Answer answerFrom(const Json &json);

    QHttpServer _server;
    quint16 _port = 0;
    bool _tls = false;
    QHash<QString, Answer> _accounts;
    Answer _unknownKey{404, {}, "application/json", std::chrono::milliseconds(0), false};
    Answer _update{200, "{}", "application/json", std::chrono::milliseconds(0), false};
    QHash<QString, Answer> _updateFor; // by platform
    Answer _ipJson{200, R"({"ip":"203.0.113.7"})", "application/json", std::chrono::milliseconds(0), false};
    Answer _ipText{200, "203.0.113.7\n", "text/plain", std::chrono::milliseconds(0), false};
    Answer _connectivity{204, QByteArray(), "text/plain", std::chrono::milliseconds(0), false};
    Answer _geolocation{200, R"({"status":"success","country":"Нидерланды","city":"Амстердам"})",
                        "application/json; charset=utf-8", std::chrono::milliseconds(0), false};
    QList<Request> _requests;
    QList<std::shared_ptr<QHttpServerResponder>> _silent;
};
