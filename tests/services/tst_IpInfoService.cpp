/*
 * Finds the public address and its location in steps: a JSON echo, a plain-text echo if that
 * fails, then a geolocation request for the address found. Tests compare the resulting IpInfo with
 * the paths the fake service recorded, which shows the steps taken and their order. initTestCase()
 * starts the service and picks the proxy port, init() restores good answers and clears the
 * recorded requests, and lookup() builds a new service object for the answers in force.
 */
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include "fake_service/FakeVexloraService.h"
#include "services/IpInfoService.h"
#include "support/AppLog.h"
#include "support/Await.h"
#include "support/FreePort.h"

using namespace std::chrono_literals;

namespace {
// Lists the requested paths in recorded order, so a single comparison covers which addresses were
// asked, in what order and how often.
QStringList paths(const FakeVexloraService &service)
{
    QStringList list;
    for (const auto &request : service.requests())
        list << QString::fromUtf8(request.path);
    return list;
}
} // namespace

// The lookup against the fake service's echo and geolocation answers; a second fake
// stands in for the core's HTTP inbound, so that the route each request takes shows.
class TestIpInfoService : public QObject
{
    Q_OBJECT

    QTemporaryDir logFolder;
    FakeVexloraService service;
    quint16 proxyPort = 0; // nothing listens there unless a test says so

    std::unique_ptr<IpInfoService> lookup(const QString &geolocationPath = {})
    {
        IpInfoService::Options options;
        options.ipifyUrl = service.baseUrl();
        options.ipEchoUrl = service.baseUrl();
        options.geolocationUrl = service.baseUrl();
        if (!geolocationPath.isEmpty())
            options.geolocationUrl = QUrl(service.baseUrl().toString() + geolocationPath);
        options.requestTimeout = 2s;
        // Keeps the test in which both rounds fail short.
        options.retryDelay = 10ms;
        return std::make_unique<IpInfoService>(std::make_unique<ProxyHttpClient>(QStringLiteral("127.0.0.1"), proxyPort),
                                               options);
    }

    static FakeVexloraService::Answer answer(int status, const QByteArray &body)
    {
        return {status, body, "application/json", 0ms, false};
    }

private slots:
    void initTestCase()
    {
        qputenv("LOCALAPPDATA", logFolder.path().toUtf8());
        QVERIFY(service.listen());
        // A port without a listener makes requests go direct until a test opens it.
        proxyPort = unusedLocalPort();
    }

    void init()
    {
        // The service lives as long as the test class, so requests left from an earlier test would
        // spoil the counts and path lists.
        service.clearRequests();
        service.setIpJsonAnswer(answer(200, R"({"ip":"203.0.113.7"})"));
        // The text echo gives a different address from the JSON one, so the result tells which of
        // them answered. The trailing newline must be trimmed before the address is used.
        service.setIpTextAnswer({200, "198.51.100.9\n", "text/plain", 0ms, false});
        service.setGeolocationAnswer(answer(200, R"({"status":"success","country":"Нидерланды","city":"Амстердам"})"));
    }

    void records()
    {
        QCOMPARE(IpInfo::empty().fullLocation(), "Неизвестно");
        QCOMPARE(IpInfo::error().fullLocation(), "Проверьте подключение");
        // An unknown country or an empty city is left out along with its comma; with both present
        // the city comes first.
        QCOMPARE(IpInfo("1.2.3.4", "Неизвестно", "Берлин").fullLocation(), "Берлин");
        QCOMPARE(IpInfo("1.2.3.4", "Германия", "").fullLocation(), "Германия");
        QCOMPARE(IpInfo("1.2.3.4", "Германия", "Берлин").toString(), "IpInfo(ip: 1.2.3.4, location: Берлин, Германия)");
    }

    void primaryThenGeolocation()
    {
        const IpInfo info = await(lookup()->getIpInfoWithRetry());
        QCOMPARE(info, IpInfo("203.0.113.7", "Нидерланды", "Амстердам"));
        // The list has no "/ip" entry: the text echo is not asked once the JSON echo has given an
        // address.
        QCOMPARE(paths(service), QStringList({"/?format=json", "/json/203.0.113.7?lang=ru"}));
        QVERIFY(appLog().contains("IpInfoService: ✅ IP получен через основной API: 203.0.113.7"));
        QVERIFY(appLog().contains("IpInfoService: Информация получена: Амстердам, Нидерланды"));
    }

    void primaryFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // The body holds a good address, so the status alone has to cause the refusal. In the
        // other two rows the status is 200 and the content causes it.
        QTest::newRow("not 200") << 503 << QByteArray(R"({"ip":"203.0.113.7"})");
        QTest::newRow("not an object") << 200 << QByteArray("[]");
        QTest::newRow("empty address") << 200 << QByteArray(R"({"ip":""})");
    }

    void primaryFailures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        service.setIpJsonAnswer(answer(status, body));
        const IpInfo info = await(lookup()->getIpInfoWithRetry());
        QCOMPARE(info.ip(), "198.51.100.9");
        QCOMPARE(paths(service), QStringList({"/?format=json", "/ip", "/json/198.51.100.9?lang=ru"}));
    }

    // An answer from outside has a cap: 10 MB is refused (the fallback answers instead), and
    // the log keeps its status and length, never the body.
    void anOversizedAnswerIsRefusedAndNotLogged()
    {
        // The text is well-formed JSON around 10,485,760 digits, so it is its size that gets it
        // refused, far above the cap of 65,536 bytes.
        const QByteArray huge = QByteArray("{\"ip\":\"") + QByteArray(10 * 1024 * 1024, '7') + QByteArray("\"}");
        service.setIpJsonAnswer(answer(200, huge));
        // The log already holds lines from earlier tests, so only the part written after this
        // point is searched and measured.
        const qsizetype logBefore = appLog().size();
        const IpInfo info = await(lookup()->getIpInfoWithRetry());
        QCOMPARE(info.ip(), "198.51.100.9");
        const QString logged = appLog().mid(logBefore);
        QVERIFY(logged.contains("larger than 65536 bytes"));
        QVERIFY2(logged.size() < 4096, qPrintable(QString::number(logged.size())));
    }

    void bothEchoesFailTwice()
    {
        service.setIpJsonAnswer(answer(500, {}));
        // Status 200 with only blanks: trimmed, it is empty and counts as a failure, just like the
        // 500 from the JSON echo.
        service.setIpTextAnswer({200, "  \n", "text/plain", 0ms, false});
        const IpInfo info = await(lookup()->getIpInfoWithRetry());
        QCOMPARE(info, IpInfo::error());
        // Two rounds of two echoes make four requests. No geolocation request follows, since there
        // is no address to ask about.
        QCOMPARE(paths(service), QStringList({"/?format=json", "/ip", "/?format=json", "/ip"}));
        QVERIFY(appLog().contains("[ERROR] IpInfoService: Все попытки исчерпаны"));
    }

    void geolocationAnswers_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("location");
        QTest::newRow("fail status") << QByteArray(R"({"status":"fail","message":"reserved range"})") << "Неизвестно"
                                     << "Неизвестно";
        QTest::newRow("no country") << QByteArray(R"({"status":"success","city":"Амстердам"})") << "Неизвестно"
                                    << "Амстердам";
        // A number where text is expected must count as no success and leave the location unknown.
        QTest::newRow("status not text") << QByteArray(R"({"status":1})") << "Неизвестно" << "Неизвестно";
        QTest::newRow("ipwho.is") << QByteArray(R"({"success":true,"country":"Нидерланды","city":"Амстердам"})")
                                  << "Нидерланды" << "Амстердам, Нидерланды";
        // A country is present, but success is false, so "X" must not reach the result.
        QTest::newRow("ipwho.is fail") << QByteArray(R"({"success":false,"message":"Reserved range","country":"X"})")
                                       << "Неизвестно" << "Неизвестно";
    }

    void geolocationAnswers()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, country);
        QFETCH(QString, location);
        service.setGeolocationAnswer(answer(200, body));
        // ipwho.is's answers come from its own address form, ip-api's from the origin.
        const bool ipWhoIs = body.contains("success");
        const IpInfo info = await(lookup(ipWhoIs ? QStringLiteral("/ipwhois/{ip}?lang=ru") : QString())->getIpInfoWithRetry());
        // value(1) gives an empty string if there was no second request, so the comparison fails
        // instead of reading past the end of the list.
        QCOMPARE(paths(service).value(1),
                 ipWhoIs ? QStringLiteral("/ipwhois/203.0.113.7?lang=ru") : QStringLiteral("/json/203.0.113.7?lang=ru"));
        QCOMPARE(info.ip(), "203.0.113.7");
        QCOMPARE(info.country(), country);
        QCOMPARE(info.fullLocation(), location);
        QCOMPARE(service.requests().size(), 2); // a known address is not retried

        // In English, asked in English: ip-api's own parameter, and the one the address form names.
        auto english = lookup(ipWhoIs ? QStringLiteral("/ipwhois/{ip}?lang=ru") : QString());
        english->setLanguage(QStringLiteral("en"));
        await(english->getIpInfoWithRetry());
        QCOMPARE(paths(service).last(),
                 ipWhoIs ? QStringLiteral("/ipwhois/203.0.113.7?lang=en") : QStringLiteral("/json/203.0.113.7?lang=en"));
    }

    void proxyWhileItAnswersAndTheThirtySecondCache()
    {
        // One object is kept for the whole test, because the remembered result of the proxy test
        // is what is being checked.
        auto ip = lookup();
        await(ip->getIpInfo());
        QVERIFY(!ip->client().lastRequestProxied());
        QCOMPARE(service.requests().size(), 2);

        // The inbound opens: within 30 s of the failed test requests still go direct.
        FakeVexloraService inbound;
        QCOMPARE(inbound.listen(proxyPort), proxyPort);
        await(ip->getIpInfo());
        QVERIFY(!ip->client().lastRequestProxied());
        // Each lookup makes two requests, an echo and a geolocation, so the second one brings the
        // count from 2 to 4. Only the proxy's state is remembered, not the address found.
        QCOMPARE(service.requests().size(), 4);
        QVERIFY(inbound.requests().isEmpty());

        // After a reset they go through it.
        ip->resetProxyCheck();
        const IpInfo info = await(ip->getIpInfo());
        QVERIFY(ip->client().lastRequestProxied());
        // The count stays at 4 because the inbound is a fake service too and answers both requests
        // itself instead of passing them on.
        QCOMPARE(service.requests().size(), 4);
        QCOMPARE(inbound.requests().size(), 2);
        QCOMPARE(info.ip(), "203.0.113.7");
        QVERIFY(appLog().contains("ProxyHttpClient: 🔒 Прокси доступен, использую защищенное соединение"));
    }
};

QTEST_GUILESS_MAIN(TestIpInfoService)
#include "tst_IpInfoService.moc"
