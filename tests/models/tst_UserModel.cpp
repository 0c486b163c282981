/*
 * Checks that the user record is read from JSON with defaults for missing members, refuses wrong
 * types and writes its keys in a fixed order. The expiry gets the closest look, as it accepts many
 * date forms but is written in just two, with a final Z for UTC and without one for local time.
 * Tests compare the instant and the written text separately, since equal instants can still differ
 * in their zone.
 */
#include <QTest>

#include "models/UserModel.h"
#include "utils/FormatError.h"
#include "utils/JsonFields.h"

namespace {
UserModel read(const QByteArray &json) { return UserModel::fromJson(JsonFields::parse(json)); }
} // namespace

class TestUserModel : public QObject
{
    Q_OBJECT

private slots:
    void emptyObjectGivesDefaults()
    {
        // A missing expiry becomes the time of reading, so it is checked against a window around
        // the call, widened by 1 ms on either side.
        const QDateTime before = QDateTime::currentDateTime().addMSecs(-1);
        const UserModel u = read("{}");
        QCOMPARE(u.shortUuid(), QString());
        QCOMPARE(u.daysLeft(), 0);
        QCOMPARE(u.trafficUsed(), "0 B");
        QCOMPARE(u.trafficLimit(), "Unlimited");
        QCOMPARE(u.lifetimeTrafficUsed(), "0 B");
        // Byte figures are decimal text, not numbers; a JSON number in their place is refused, as
        // the first row of wrongTypesFail_data() shows.
        QCOMPARE(u.lifetimeTrafficUsedBytes(), "0");
        QCOMPARE(u.trafficLimitBytes(), "0");
        QCOMPARE(u.trafficUsedBytes(), "0");
        QCOMPARE(u.isActive(), false);
        QCOMPARE(u.userStatus(), "UNKNOWN");
        QCOMPARE(u.trafficLimitStrategy(), "MONTHLY");
        QVERIFY(u.expiresAt() >= before && u.expiresAt() <= QDateTime::currentDateTime().addMSecs(1));
    }

    void missingExpiryKeepsItsInstantThroughJson()
    {
        const UserModel u = read("{}");
        // Goes through the JSON of a single record: a second read("{}") would take a new time. The
        // result is equal only if the default carries no more precision than the milliseconds that
        // are written.
        const UserModel back = UserModel::fromJson(JsonFields::parse(JsonFields::toCompactText(u.toJson())));
        QCOMPARE(back.expiresAt(), u.expiresAt());
        QCOMPARE(back, u);
    }

    void wrongTypesFail_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("byte figure as number") << QByteArray("{\"trafficUsedBytes\":1024}");
        QTest::newRow("days as text") << QByteArray("{\"daysLeft\":\"3\"}");
        QTest::newRow("active as text") << QByteArray("{\"isActive\":\"yes\"}");
        QTest::newRow("expiry as number") << QByteArray("{\"expiresAt\":1700000000}");
        QTest::newRow("expiry not a date") << QByteArray("{\"expiresAt\":\"soon\"}");
        QTest::newRow("expiry month 13") << QByteArray("{\"expiresAt\":\"2025-13-01T00:00:00Z\"}");
        // The length of the fraction is limited: ten digits are refused, while expiryForms_data()
        // accepts three, four and six.
        QTest::newRow("expiry with ten fraction digits") << QByteArray("{\"expiresAt\":\"2025-03-07T09:05:01.0123456789Z\"}");
        QTest::newRow("expiry offset past 23 h") << QByteArray("{\"expiresAt\":\"2025-03-07T09:05:01+24:00\"}");
        QTest::newRow("expiry with trailing text") << QByteArray("{\"expiresAt\":\"2025-03-07T09:05:01Z later\"}");
        QTest::newRow("expiry with a dangling colon") << QByteArray("{\"expiresAt\":\"2025-03-07T09:05:Z\"}");
        // U+0662 is the Arabic-Indic digit two. QChar::isDigit() would accept it, so the reader
        // must test for ASCII digits.
        QTest::newRow("expiry with Arabic-Indic digits") << QByteArray("{\"expiresAt\":\"\u0662025-03-07\"}");
        QTest::newRow("not an object") << QByteArray("\"user\"");
    }

    void wrongTypesFail()
    {
        QFETCH(QByteArray, json);
        QVERIFY_THROWS_EXCEPTION(FormatError, read(json));
    }

    void expiryForms_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("instant");
        QTest::addColumn<QString>("written");
        // The reference instant, 09:05:01.042 UTC; rows with less precision subtract from it.
        const QDateTime utc(QDate(2025, 3, 7), QTime(9, 5, 1, 42), Qt::UTC);
        QTest::newRow("zulu with ms") << "2025-03-07T09:05:01.042Z" << utc << "2025-03-07T09:05:01.042Z";
        QTest::newRow("microseconds") << "2025-03-07T09:05:01.042311Z" << utc << "2025-03-07T09:05:01.042Z";
        // Offsets are taken off to reach UTC: 12:05 at +03:00 is 09:05. The row below adds five
        // hours to 04:05 and also shows an offset without a colon.
        QTest::newRow("offset") << "2025-03-07T12:05:01.042+03:00" << utc << "2025-03-07T09:05:01.042Z";
        QTest::newRow("negative offset") << "2025-03-07T04:05:01.042-0500" << utc << "2025-03-07T09:05:01.042Z";
        QTest::newRow("no fraction") << "2025-03-07T09:05:01Z" << utc.addMSecs(-42) << "2025-03-07T09:05:01.000Z";
        // Text without a zone means local time, so it is written back without a Z and the row
        // holds in whatever zone the test runs.
        const QDateTime local(QDate(2025, 3, 7), QTime(9, 5, 1));
        QTest::newRow("local") << "2025-03-07T09:05:01" << local << "2025-03-07T09:05:01.000";
        QTest::newRow("date only") << "2025-03-07" << QDateTime(QDate(2025, 3, 7), QTime(0, 0)) << "2025-03-07T00:00:00.000";
        // Digits beyond milliseconds are cut, not rounded: .0429 becomes .042, where rounding
        // would give .043.
        QTest::newRow("space, comma, lower z") << "2025-03-07 09:05:01,0429 z" << utc << "2025-03-07T09:05:01.042Z";
        QTest::newRow("date then zone") << "2025-03-07 Z" << QDateTime(QDate(2025, 3, 7), QTime(0, 0), Qt::UTC)
                                        << "2025-03-07T00:00:00.000Z";
        // Seconds may be left out and count as zero: 1042 ms before the reference is 09:05:00.000.
        QTest::newRow("minutes only, with an offset") << "2025-03-07T09:05+00:00" << utc.addMSecs(-1042)
                                                          << "2025-03-07T09:05:00.000Z";
    }

    void expiryForms()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, instant);
        QFETCH(QString, written);
        const UserModel u = read("{\"expiresAt\":\"" + text.toUtf8() + "\"}");
        QCOMPARE(u.expiresAt(), instant);
        // QDateTime compares instants, so the line above cannot tell UTC from local time; the
        // written text does.
        QCOMPARE(QString::fromStdString(u.toJson()["expiresAt"].get<std::string>()), written);
    }

    void writesAllKeysInOrder()
    {
        // Holds the keys in the order of the writer, so reading and writing must give back the
        // same bytes.
        const QByteArray full = "{\"shortUuid\":\"k\",\"daysLeft\":5,\"trafficUsed\":\"1 GB\",\"trafficLimit\":\"10 GB\","
                                "\"lifetimeTrafficUsed\":\"3 GB\",\"lifetimeTrafficUsedBytes\":\"3\",\"trafficLimitBytes\":\"10\","
                                "\"trafficUsedBytes\":\"1\",\"username\":\"ivan\",\"expiresAt\":\"2025-03-07T09:05:01.042Z\","
                                "\"isActive\":true,\"userStatus\":\"ACTIVE\",\"trafficLimitStrategy\":\"NO_RESET\"}";
        const UserModel u = read(full);
        QCOMPARE(JsonFields::toCompactText(u.toJson()), full);
        QCOMPARE(u, read(full));
        QCOMPARE(qHash(u), qHash(read(full)));
        // replace() edits in place, hence the copy. Only the username changes, which shows that it
        // takes part in equality.
        QVERIFY(!(u == read(QByteArray(full).replace("ivan", "olga"))));
    }

    void textFormHidesTheKey()
    {
        QCOMPARE(read("{\"shortUuid\":\"secret-key\",\"username\":\"ivan\",\"daysLeft\":3,\"userStatus\":\"ACTIVE\",\"isActive\":true}").toString(),
                 "UserModel(shortUuid: ***, username: ivan, daysLeft: 3, status: ACTIVE, isActive: true)");
    }
};

QTEST_GUILESS_MAIN(TestUserModel)
#include "tst_UserModel.moc"
