/*
 * Checks how ApiService turns a server's behaviour into a SubscriptionResponse or an ApiException,
 * and what its requests look like when they arrive. A test typically sets an answer on the shared
 * fake service, makes a client with api() and calls fetch(), which folds a return or a throw into
 * one Outcome. The transport and TLS tests set up an endpoint of their own. init() clears the
 * recorded requests, so request counts concern one test, whereas the captured log messages pile up
 * over the whole run. The last test searches them for the key and should therefore stay last.
 */
#include <QLoggingCategory>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include "fake_service/FakeVexloraService.h"
#include "models/ApiException.h"
#include "services/ApiService.h"
#include "support/Await.h"
#include "utils/Logger.h"

using namespace std::chrono_literals;

namespace {
// Made of characters that percent-encoding leaves alone, so the key looks the same in a URL, and
// searching the logs for the plain text would find it there too.
const QString key = QStringLiteral("ak_Secret-Key-9f31");

// Global because a Qt message handler is a plain function and cannot carry state.
QStringList messages; // every message of the client, to look for the key

// Collects the messages without printing them. A message with no category counts as the client's,
// so it is searched as well.
void captureMessages(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    // The fake service's own server library logs what it receives; only the client counts.
    if (!context.category || qstrncmp(context.category, "qt.", 3) != 0)
        messages << message;
}

QByteArray subscriptionBody(const char *username = "ivan")
{
    auto json = FakeVexloraService::subscription(true, true, "ACTIVE", {"vless://u@host.example:443#One"});
    json["user"]["username"] = username;
    return QByteArray::fromStdString(json.dump());
}

// Holds either a response or the message and code of the exception. The code starts at -1, which
// is neither 0 (no usable HTTP answer) nor a status, so a success cannot be mistaken for an error.
struct Outcome
{
    std::optional<SubscriptionResponse> response;
    QString message;
    int code = -1;
};

// Catches ApiException alone. Any other exception type passes through and fails the test, so this
// also checks that errors arrive in that one form.
Outcome fetch(ApiService &api, const QString &requestKey = key)
{
    try {
        return {await(api.getSubscription(requestKey)), {}, -1};
    } catch (const ApiException &e) {
        return {std::nullopt, e.message(), e.code()};
    }
}
} // namespace

class TestApiService : public QObject
{
    Q_OBJECT

    QTemporaryDir logFolder;
    FakeVexloraService service;
    std::optional<QString> hwid = QStringLiteral("0123456789abcdef");

    // The lambda reads hwid when it is called, not when the client is made, so a test can change
    // the member between two fetches of one client.
    ApiService api(std::chrono::milliseconds timeout = 5s)
    {
        return ApiService([this] { return hwid; }, {service.baseUrl(), timeout});
    }

private slots:
    void initTestCase()
    {
        qputenv("LOCALAPPDATA", logFolder.path().toUtf8());
        // Every diagnostic channel on, whatever the environment says.
        QLoggingCategory::installFilter([](QLoggingCategory *category) {
            // Compares the first 8 characters, the length of "vexlora.". This filter replaces Qt's
            // default one and does not call it, so logging rules from the environment have no
            // effect while it is installed.
            if (qstrncmp(category->categoryName(), "vexlora.", 8) == 0) {
                for (QtMsgType type : {QtDebugMsg, QtInfoMsg, QtWarningMsg, QtCriticalMsg})
                    category->setEnabled(type, true);
            }
        });
        qInstallMessageHandler(captureMessages);
        // listen() gives the port, and 0 stands for failure.
        QVERIFY(service.listen() != 0);
    }

    void init() { service.clearRequests(); }

    // The code column follows a rule: once the body has been decoded, the error carries the HTTP
    // status, even 200 for JSON of the wrong shape. If decoding itself fails, the code is 0.
    void answersBecomeResponsesOrErrors_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message"); // empty: a response
        QTest::addColumn<int>("code");
        const QByteArray json = "application/json";
        QTest::newRow("200 subscription") << 200 << json << subscriptionBody() << QString() << 0;
        QTest::newRow("200 with an array") << 200 << json << QByteArray("[]") << "Ошибка парсинга ответа сервера" << 200;
        QTest::newRow("200 not JSON") << 200 << QByteArray("text/html") << QByteArray("<html>") << "Ошибка парсинга ответа сервера" << 200;
        QTest::newRow("200 wrong types") << 200 << json << QByteArray("{\"isFound\":\"yes\"}") << "Ошибка парсинга ответа сервера" << 200;
        QTest::newRow("404") << 404 << json << QByteArray() << "Invalid access key" << 404;
        QTest::newRow("403") << 403 << QByteArray("text/plain") << QByteArray("forbidden") << "API error: 403" << 403;
        QTest::newRow("429") << 429 << json << QByteArray() << "API error: 429" << 429;
        QTest::newRow("500") << 500 << json << QByteArray() << "Server error" << 500;
        QTest::newRow("503") << 503 << QByteArray("text/plain") << QByteArray("maintenance") << "Server error" << 503;
        // Differs from the "200 not JSON" row: these bytes cannot be decoded to text at all, so
        // parsing is not reached. The message ends with the colon because the details after it are
        // not compared.
        QTest::newRow("invalid UTF-8 in JSON") << 200 << json << QByteArray("{\"user\":{\"username\":\"\xff\xfe\"}}")
                                               << "Failed to load subscription: " << 0;
        // 0xC3 opens a two-byte UTF-8 sequence and 0x28 cannot continue it. The decoding error
        // wins over the 404, which would otherwise give "Invalid access key".
        QTest::newRow("invalid bytes before the status") << 404 << QByteArray("application/json; charset=utf-8")
                                                         << QByteArray("\xc3\x28") << "Failed to load subscription: " << 0;
    }

    void answersBecomeResponsesOrErrors()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        QFETCH(int, code);
        service.setAnswer(key, {status, body, contentType, 0ms, false});
        auto client = api();
        const Outcome outcome = fetch(client);
        if (message.isEmpty()) {
            QVERIFY2(outcome.response, qPrintable(outcome.message));
            QVERIFY(outcome.response->isFound());
            QCOMPARE(outcome.response->user().username(), "ivan");
        } else {
            QVERIFY(!outcome.response);
            // A prefix check, because some rows give only the fixed beginning of the message.
            QVERIFY2(outcome.message.startsWith(message), qPrintable(outcome.message));
            QCOMPARE(outcome.code, code);
        }
        QCOMPARE(service.requests().size(), 1); // never repeated
    }

    void bodyIsDecodedByItsCharset()
    {
        const QByteArray cyrillic = QStringLiteral("Иван").toUtf8();
        // NAME is a marker that is replaced in the finished body, since the bytes put in its place
        // are not valid UTF-8. It must not occur anywhere else in the body, because replace()
        // changes every match.
        QByteArray body = subscriptionBody("NAME");
        // "Иван" in windows-1251
        body.replace("NAME", QByteArray("\xc8\xe2\xe0\xed"));
        service.setAnswer(key, {200, body, "application/json; charset=windows-1251", 0ms, false});
        auto client = api();
        const Outcome outcome = fetch(client);
        QVERIFY2(outcome.response, qPrintable(outcome.message));
        QCOMPARE(outcome.response->user().username().toUtf8(), cyrillic);

        // Without a charset, a text type is read as ISO-8859-1.
        body.replace(QByteArray("\xc8\xe2\xe0\xed"), QByteArray("\xe9t\xe9"));
        // In ISO-8859-1 the byte 0xE9 is "é", so E9 74 E9 reads as "été"; as UTF-8 the same bytes
        // would be invalid.
        service.setAnswer(key, {200, body, "text/plain", 0ms, false});
        QCOMPARE(fetch(client).response->user().username(), QStringLiteral("été"));
    }

    void silentServerTimesOut()
    {
        // The last field, true only in this test, makes the service withhold its answer, so the
        // client's 300 ms limit ends the request. With no status received, the code is 0.
        service.setAnswer(key, {200, subscriptionBody(), "application/json", 0ms, true});
        auto client = api(300ms);
        const Outcome outcome = fetch(client);
        QCOMPARE(outcome.message, "Connection timeout");
        QCOMPARE(outcome.code, 0);
    }

    void slowButCompleteAnswerIsRead()
    {
        // The counterpart of the timeout test: a 200 ms delay stays well inside the 2 s limit and
        // must not count as silence.
        service.setAnswer(key, {200, subscriptionBody(), "application/json", 200ms, false});
        auto client = api(2s);
        QVERIFY(fetch(client).response.has_value());
    }

    void refusedPortMeansNoInternet()
    {
        // The probe lets the system pick a free port and gives it up at the end of the block, so a
        // connection to that port is refused at once instead of timing out.
        quint16 closedPort;
        {
            QTcpServer probe;
            probe.listen(QHostAddress::LocalHost);
            closedPort = probe.serverPort();
        }
        ApiService client([] { return std::nullopt; }, {QUrl(QStringLiteral("http://127.0.0.1:%1").arg(closedPort)), 5s});
        const Outcome outcome = fetch(client);
        QCOMPARE(outcome.message, "No internet connection");
        QCOMPARE(outcome.code, 0);
    }

    void bodyCutOffMidTransferIsATransportFailure()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        connect(&server, &QTcpServer::newConnection, &server, [&server] {
            QTcpSocket *socket = server.nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                socket->readAll();
                // Announces 4000 bytes but sends 38 and closes. The client has already seen a 200
                // status, yet the result must be the transport error with code 0, not a parse
                // error on half a document.
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 4000\r\n\r\n"
                              "{\"isFound\":true,\"user\":{\"username\":\"iv");
                socket->flush();
                socket->disconnectFromHost();
            });
        });
        ApiService client([] { return std::nullopt; },
                          {QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort())), 5s});
        const Outcome outcome = fetch(client);
        QCOMPARE(outcome.message, "No internet connection");
        QCOMPARE(outcome.code, 0);
    }

    void untrustedCertificateIsRefused()
    {
        // A self-signed certificate: TLS verification must reject it before any request.
        QTemporaryDir folder;
        QProcess openssl;
        openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1",
                                  "-keyout", folder.filePath("key.pem"), "-out", folder.filePath("cert.pem")});
        // Needs the openssl program on the path. Generating the RSA key can take a while, hence
        // the 30 s limit.
        QVERIFY(openssl.waitForFinished(30000) && openssl.exitCode() == 0);
        QFile certificate(folder.filePath("cert.pem")), keyFile(folder.filePath("key.pem"));
        QVERIFY(certificate.open(QIODevice::ReadOnly) && keyFile.open(QIODevice::ReadOnly));
        FakeVexloraService secure;
        secure.useTls(QSslCertificate(certificate.readAll()), QSslKey(keyFile.readAll(), QSsl::Rsa));
        QVERIFY(secure.listen() != 0);
        // With an account in place, a request that got past TLS would succeed, so the failure
        // below can only come from the refused certificate.
        secure.setAccount(key, FakeVexloraService::subscription(true, true, "ACTIVE", {}));
        QCOMPARE(secure.baseUrl().scheme(), "https");

        ApiService client([] { return std::nullopt; }, {secure.baseUrl(), 5s});
        const Outcome outcome = fetch(client);
        QVERIFY2(outcome.message.startsWith("Failed to load subscription: "), qPrintable(outcome.message));
        QCOMPARE(outcome.code, 0);
        QVERIFY(secure.requests().isEmpty());
    }

    void headersAreSentInOrder()
    {
        service.setAccount(key, FakeVexloraService::subscription(true, true, "ACTIVE", {}));
        auto client = api();
        fetch(client);
        // Covers the three states in turn: an identifier, none, and an empty one, the last two
        // expected to look alike. The value is put back before the checks, because a failing check
        // returns early and later tests share the member.
        hwid.reset();
        fetch(client);
        hwid = QString();
        fetch(client);
        hwid = QStringLiteral("0123456789abcdef");

        // Drops the headers that the HTTP layer adds, so the comparison covers the client's own
        // headers and, being made on lists, their order too.
        const auto ownHeaders = [](const FakeVexloraService::Request &request) {
            QList<QPair<QByteArray, QByteArray>> own;
            for (const auto &header : request.headers) {
                if (header.first != "Host" && header.first != "Connection" && header.first != "Accept-Encoding")
                    own.append(header);
            }
            return own;
        };
        const QByteArray locale = ApiService::_resolveLocale().toUtf8();
        QList<QPair<QByteArray, QByteArray>> expected{
            {"Accept", "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"},
            {"User-Agent", "Vexlora/1.0/Windows"},
            {"Accept-Language", "ru-RU,ru;q=0.8,en-US;q=0.5,en;q=0.3"},
            {"X-HWID", "0123456789abcdef"},
            {"X-Device-OS", "Windows"},
            {"X-Device-Locale", locale},
            {"X-Device-model", "Windows PC"},
        };
        QCOMPARE(service.requests().size(), 3);
        QCOMPARE(ownHeaders(service.requests()[0]), expected);
        // Index 3 is X-HWID; the remaining headers must keep their order without it.
        expected.removeAt(3);
        QCOMPARE(ownHeaders(service.requests()[1]), expected); // no identifier: no X-HWID
        QCOMPARE(ownHeaders(service.requests()[2]), expected);
        QCOMPARE(service.requests()[0].path, QByteArray("/api/sub/") + key.toUtf8());
    }

    void keyIsOnePercentEncodedSegment_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("path");
        QTest::newRow("unreserved") << "aZ09-_.~" << QByteArray("/api/sub/aZ09-_.~");
        // Slash, question mark and hash have to be escaped, or the key would add a path segment,
        // start a query or start a fragment. The percent sign is escaped as well, so "%f" is not
        // taken for an escape.
        QTest::newRow("reserved and space") << "a b/c?d#e%f" << QByteArray("/api/sub/a%20b%2Fc%3Fd%23e%25f");
        // Four Cyrillic letters of two UTF-8 bytes each give eight escapes.
        QTest::newRow("non-ASCII") << "ключ" << QByteArray("/api/sub/%D0%BA%D0%BB%D1%8E%D1%87");
    }

    void keyIsOnePercentEncodedSegment()
    {
        QFETCH(QString, key);
        QFETCH(QByteArray, path);
        ApiService client([] { return std::nullopt; }, {QUrl(QStringLiteral("https://api.example.net")), 5s});
        // Only builds the request, so the host is not contacted.
        QCOMPARE(client.buildRequest(key).url().toEncoded(), "https://api.example.net" + path);
    }

    void localeName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("header");
        QTest::newRow("underscore") << "ru_RU" << "ru-RU";
        QTest::newRow("hyphen") << "en-US" << "en-US";
        QTest::newRow("empty") << "" << "en";
    }

    void localeName()
    {
        QFETCH(QString, name);
        QFETCH(QString, header);
        QCOMPARE(ApiService::resolveLocale(name), header);
    }

    void noLogCarriesTheKey()
    {
        auto client = api();
        // Takes three error paths: a body that is valid JSON but not an object, an unknown key and
        // a server error.
        for (int status : {200, 404, 503}) {
            service.setAnswer(key, {status, "[]", "application/json", 0ms, false});
            fetch(client);
        }
        // With nothing captured, the loop below would pass without checking anything.
        QVERIFY(!messages.isEmpty());
        for (const QString &message : std::as_const(messages))
            QVERIFY2(!message.contains(key) && !message.contains("/api/sub"), qPrintable(message));
        QFile log(Logger::_filePath());
        // The log file is searched only if it can be opened; the captured messages are checked in
        // either case.
        if (log.open(QIODevice::ReadOnly))
            QVERIFY(!log.readAll().contains(key.toUtf8()));
    }
};

QTEST_GUILESS_MAIN(TestApiService)
#include "tst_ApiService.moc"
