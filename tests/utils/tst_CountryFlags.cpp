/*
 * Checks the conversions between country codes and flag emoji, and the path of a flag image. The
 * two directions differ: a code gives a flag only if it is in the table, while a pair of regional
 * indicators gives its letters even when no such entry exists. Data functions supply the rows, and
 * the test of the same name runs once for each row.
 */
#include <QTest>

#include "utils/country_flags.h"

using namespace country_flags;

class TestCountryFlags : public QObject
{
    Q_OBJECT

private slots:
    void flagFromCode_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("flag"); // empty: none
        QTest::newRow("first entry") << "US" << QStringLiteral("\U0001F1FA\U0001F1F8");
        QTest::newRow("last entry") << "EE" << QStringLiteral("\U0001F1EA\U0001F1EA");
        QTest::newRow("lower case") << "de" << QStringLiteral("\U0001F1E9\U0001F1EA");
        QTest::newRow("not in the table") << "FR1" << QString();
        // Two letters could be turned into indicators by arithmetic alone, so this row proves that
        // the table decides. The reverse test expects ZZ from the same pair.
        QTest::newRow("formable but unlisted") << "ZZ" << QString();
        QTest::newRow("unlisted real country") << "IS" << QString();
        QTest::newRow("empty") << "" << QString();
    }

    void flagFromCode()
    {
        QFETCH(QString, code);
        QFETCH(QString, flag);
        // An empty expected string stands for no value, so the row cannot tell a missing flag from
        // an empty one.
        QCOMPARE(flagEmojiFromCountryCode(code).value_or(QString()), flag);
    }

    void codeFromFlag_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("code");
        QTest::newRow("flag") << QStringLiteral("\U0001F1E9\U0001F1EA") << "DE";
        QTest::newRow("flag and city") << QStringLiteral("\U0001F1E9\U0001F1EA Berlin") << "DE";
        QTest::newRow("unlisted pair") << QStringLiteral("\U0001F1FF\U0001F1FF") << "ZZ";
        // Three indicators in a row are ambiguous, so no code is taken from the first two.
        QTest::newRow("three indicators") << QStringLiteral("\U0001F1E9\U0001F1EA\U0001F1EA") << QString();
        QTest::newRow("one indicator") << QStringLiteral("x\U0001F1E9") << QString();
        QTest::newRow("plain text") << "DE" << QString();
        QTest::newRow("empty") << "" << QString();
    }

    void codeFromFlag()
    {
        QFETCH(QString, text);
        QFETCH(QString, code);
        QCOMPARE(countryCodeFromFlagEmoji(text).value_or(QString()), code);
    }

    void noInputGivesNone()
    {
        QVERIFY(!flagEmojiFromCountryCode(std::nullopt));
        QVERIFY(!countryCodeFromFlagEmoji(std::nullopt));
        QVERIFY(!flagAssetPathFromCountryCode(std::nullopt));
        // A null string is present as an optional but holds no code, and must also give no path.
        QVERIFY(!flagAssetPathFromCountryCode(QString()));
    }

    void assetPath()
    {
        QCOMPARE(flagAssetPathFromCountryCode(QStringLiteral("NL")), "icons/flags/png/2.5x/nl.png");
    }
};

QTEST_GUILESS_MAIN(TestCountryFlags)
#include "tst_CountryFlags.moc"
