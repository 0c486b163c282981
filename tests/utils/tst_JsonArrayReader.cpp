/*
 * Checks a reader that hands over the elements of a JSON list one at a time. For good input, the
 * elements are compared with those of a parse of the whole document. For bad input, the tests
 * check the error type and how many elements the callback had received by then. Errors thrown by
 * the callback itself must come out of the reader too.
 */
#include <QTest>

#include "utils/FormatError.h"
#include "utils/JsonArrayReader.h"
#include "utils/JsonFields.h"

class TestJsonArrayReader : public QObject
{
    Q_OBJECT

    static QList<Json> read(const QByteArray &text)
    {
        QList<Json> elements;
        JsonArrayReader::forEach(text, [&elements](Json &&element) { elements.append(std::move(element)); });
        return elements;
    }

private slots:
    // Each element as the whole-document parse gives it, keys in written order.
    void elementsMatchTheDocumentParse_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("empty") << QByteArray("[]");
        // The large number is the top of the unsigned 64-bit range, which a signed integer or a
        // double could not hold exactly. The raw string leaves the escape for the JSON parser to
        // decode.
        QTest::newRow("scalars") << QByteArray(R"([null, true, -3, 18446744073709551615, 2.5, "т\u0435кст"])");
        QTest::newRow("records") << QByteArray(R"([{"b":1,"a":{"z":[1,[2,{"x":null}]],"y":"s"}},{"a":[]},{}])");
        // The repeated key must come out just as the whole-document parse has it, in both value
        // and position.
        QTest::newRow("duplicate key keeps its first place") << QByteArray(R"([{"a":1,"b":2,"a":3}])");
        QTest::newRow("nested lists") << QByteArray(R"([[[]],[1,[2,[3]]],"end"])");
    }
    void elementsMatchTheDocumentParse()
    {
        QFETCH(QByteArray, text);
        const Json document = JsonFields::parse(text);
        const QList<Json> elements = read(text);
        QCOMPARE(elements.size(), qsizetype(document.size()));
        // Compared as text because that also shows the order of the keys.
        for (qsizetype i = 0; i < elements.size(); ++i)
            QCOMPARE(JsonFields::toCompactText(elements[i]), JsonFields::toCompactText(document[size_t(i)]));
    }

    void faultsAreFormatErrors_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("handedBefore");
        QTest::newRow("an object") << QByteArray(R"({"a":[1]})") << 0;
        QTest::newRow("a number") << QByteArray("5") << 0;
        QTest::newRow("cut short") << QByteArray(R"([{"a":1},{"b":)") << 1;
        // Both numbers are complete before the stray text is reached, so the callback runs twice
        // and the error follows.
        QTest::newRow("text after the list") << QByteArray(R"([1,2] [3])") << 2;
        QTest::newRow("empty text") << QByteArray() << 0;
    }
    void faultsAreFormatErrors()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, handedBefore);
        int handed = 0;
        QVERIFY_THROWS_EXCEPTION(FormatError, JsonArrayReader::forEach(text, [&handed](Json &&) { ++handed; }));
        // Elements handed over before a fault are not taken back, so a caller has to be ready for
        // a partial list.
        QCOMPARE(handed, handedBefore);
    }

    void whatTheCallerThrowsPassesThrough()
    {
        QVERIFY_THROWS_EXCEPTION(FormatError, JsonArrayReader::forEach("[{\"id\":1}]", [](Json &&) {
            throw FormatError(QStringLiteral("a record without its fields"));
        }));
    }
};

QTEST_GUILESS_MAIN(TestJsonArrayReader)
#include "tst_JsonArrayReader.moc"
