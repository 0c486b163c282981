/*
 * Checks that a subscription reply is read from JSON, written back unchanged and turned into
 * server records. read() chains the JSON parser and fromJson(). A member of the wrong type fails
 * the whole reply, while an unusable entry in the list of links costs just that entry when
 * getServers() builds the records.
 */
#include <QFile>
#include <QTest>

#include "models/SubscriptionResponse.h"
#include "utils/FormatError.h"
#include "utils/JsonFields.h"

namespace {
SubscriptionResponse read(const QByteArray &json) { return SubscriptionResponse::fromJson(JsonFields::parse(json)); }
} // namespace

class TestSubscriptionResponse : public QObject
{
    Q_OBJECT

private slots:
    void emptyObject()
    {
        const SubscriptionResponse r = read("{}");
        QVERIFY(!r.isFound());
        QCOMPARE(r.user().userStatus(), "UNKNOWN");
        QVERIFY(r.links().isEmpty());
        QCOMPARE(r.subscriptionUrl(), QString());
        QVERIFY(!r.happ());
        // Only the beginning is compared, because the expiry of an empty user is the time of
        // reading and differs between runs.
        QVERIFY(JsonFields::toCompactText(r.toJson()).startsWith(QByteArray("{\"isFound\":false,\"user\":{\"shortUuid\":\"\"")));
    }

    void carriesUnusedMembersBack()
    {
        // The comparison is byte for byte, so the fixture must be compact JSON in the key order of
        // the writer. trimmed() removes whitespace at the ends only, such as a final newline.
        QFile fixture(QStringLiteral(VEXLORA_TEST_DATA_DIR "/subscription_full.json"));
        QVERIFY(fixture.open(QIODevice::ReadOnly));
        const QByteArray json = fixture.readAll().trimmed();
        QCOMPARE(JsonFields::toCompactText(read(json).toJson()), json);
    }

    void wrongTypesFail_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("found as text") << QByteArray("{\"isFound\":\"true\"}");
        QTest::newRow("links not a list") << QByteArray("{\"links\":\"vless://a@b:1\"}");
        QTest::newRow("user not an object") << QByteArray("{\"user\":[]}");
        QTest::newRow("user field wrong") << QByteArray("{\"user\":{\"trafficUsedBytes\":1}}");
        QTest::newRow("ssConfLinks a list") << QByteArray("{\"ssConfLinks\":[]}");
        QTest::newRow("happ a text") << QByteArray("{\"happ\":\"x\"}");
        QTest::newRow("url a number") << QByteArray("{\"subscriptionUrl\":1}");
    }

    void wrongTypesFail()
    {
        QFETCH(QByteArray, json);
        QVERIFY_THROWS_EXCEPTION(FormatError, read(json));
    }

    void serversSkipForeignAndBrokenLinks()
    {
        // Five entries give two servers: the foreign scheme, the link without a port and the
        // number 42 are passed over, and the order of the rest is kept.
        const SubscriptionResponse r = read("{\"links\":[\"vless://a@first.example:1#One\",\"trojan://x@y:2\","
                                            "\"vless://b@noport.example#Bad\",42,\"vless://c@third.example:3#Three\"]}");
        const QList<ServerModel> servers = r.getServers();
        QCOMPARE(servers.size(), 2);
        QCOMPARE(servers[0].region(), "One");
        QCOMPARE(servers[1].region(), "Three");
        QCOMPARE(r.links()[3], "42"); // entries are taken in their text form
    }

    void equalityCountsLinks()
    {
        // A fixed expiry: without one each read takes the time of reading.
        const auto withLinks = [](const QByteArray &links) {
            return read("{\"user\":{\"expiresAt\":\"2030-01-01T00:00:00Z\"},\"links\":" + links + "}");
        };
        // Only the number of links counts, so replies with different links of equal number are
        // equal and must hash alike.
        QCOMPARE(withLinks("[\"a\",\"b\"]"), withLinks("[\"c\",\"d\"]"));
        QVERIFY(!(withLinks("[\"a\"]") == withLinks("[\"a\",\"b\"]")));
        QCOMPARE(qHash(withLinks("[\"a\",\"b\"]")), qHash(withLinks("[\"c\",\"d\"]")));
        // "servers" is the count of links, not of usable servers: "a" is no vless link and still
        // counts.
        QCOMPARE(read("{\"isFound\":true,\"user\":{\"shortUuid\":\"secret\"},\"links\":[\"a\"]}").toString(),
                 "SubscriptionResponse(isFound: true, user: ***, servers: 1)");
    }
};

QTEST_GUILESS_MAIN(TestSubscriptionResponse)
#include "tst_SubscriptionResponse.moc"
