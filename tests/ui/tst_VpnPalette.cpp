/*
 * Checks the colour palette by calculation, without drawing anything. One test makes sure that
 * each token has a colour in both looks; the other computes the contrast of text tokens on the
 * grounds they are paired with. Its rows name tokens as strings, which the test resolves through
 * the palette's token table, blending a tinted ground over the colour beneath before measuring. A
 * new pairing therefore needs only a new row.
 */
#include <cmath>

#include <QTest>

#include "ui/theme/VpnPalette.h"

namespace {
// Relative luminance: the three channels are made linear, then weighted. The weights add up to 1,
// so black gives 0 and white gives 1. Alpha is ignored, so a translucent colour has to be blended
// first.
double luminance(const QColor &color)
{
    // Undoes the sRGB curve, which is a straight line near black and a power above it. A channel
    // of 0.5 becomes about 0.214.
    const auto channel = [](double value) {
        return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}

// WCAG 2's contrast ratio of two opaque colours.
double contrast(const QColor &a, const QColor &b)
{
    // Sorting the two makes the result independent of which colour is the text and which the
    // ground.
    const double lighter = std::max(luminance(a), luminance(b));
    const double darker = std::min(luminance(a), luminance(b));
    // Ranges from 1 for equal colours to 21 for black and white: (1 + 0.05) / (0 + 0.05). The
    // added 0.05 also keeps the divisor above zero.
    return (lighter + 0.05) / (darker + 0.05);
}

// Lays a translucent tint on an opaque base and returns an opaque colour. With alpha 0.10, a tint
// channel of 1.0 over a base of 0.5 gives 0.1 + 0.45 = 0.55.
QColor over(const QColor &tint, const QColor &base)
{
    const double alpha = tint.alphaF();
    return QColor::fromRgbF(float(tint.redF() * alpha + base.redF() * (1 - alpha)),
                            float(tint.greenF() * alpha + base.greenF() * (1 - alpha)),
                            float(tint.blueF() * alpha + base.blueF() * (1 - alpha)));
}

using Member = QColor VpnPalette::*;
} // namespace

class TestVpnPalette : public QObject
{
    Q_OBJECT

private slots:
    void everyTokenIsDefinedInBothLooks_data()
    {
        QTest::addColumn<int>("token");
        // The row carries the token's index and is named after the token, so a failure says which
        // colour is lacking.
        for (qsizetype i = 0; i < VpnPalette::tokens().size(); ++i)
            QTest::newRow(VpnPalette::tokens()[i].name) << int(i);
    }
    void everyTokenIsDefinedInBothLooks()
    {
        QFETCH(int, token);
        // A pointer to member is tied to no particular palette, so the same entry reads both
        // looks. A default-constructed QColor is invalid, which is how a member that was never set
        // shows up.
        const Member member = VpnPalette::tokens()[token].color;
        QVERIFY((VpnPalette::lightLook().*member).isValid());
        QVERIFY((VpnPalette::darkLook().*member).isValid());
    }

    // Text on what it is drawn on: 4.5:1 for body text, 3:1 for large text (the connect
    // button's label, headings).
    void textKeepsItsContrast_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("ground");
        QTest::addColumn<double>("tint"); // the ground's own colour over `under`, 0: opaque
        QTest::addColumn<QString>("under");
        QTest::addColumn<double>("least");
        const QStringList texts{"textPrimary", "textSecondary", "primaryText", "successText", "dangerText",
                                "warningText", "warningMuted",  "infoText",    "latencyGood"};
        // The values streamed into a row must follow the order of the columns above. Both looks
        // get the same rows, 65 each.
        for (const bool dark : {false, true}) {
            const char *look = dark ? "dark" : "light";
            for (const QString &text : texts)
                for (const char *ground : {"background", "surface"})
                    QTest::addRow("%s: %s on %s", look, qPrintable(text), ground) << dark << text << QString(ground) << 0.0 << QString() << 4.5;
            for (const char *text : {"textPrimary", "textSecondary"})
                QTest::addRow("%s: %s on surfaceMuted", look, text) << dark << QString(text) << "surfaceMuted" << 0.0 << QString() << 4.5;
            for (const char *fill : {"primary", "successStrong", "dangerStrong", "warningStrong"})
                QTest::addRow("%s: onPrimary on %s", look, fill) << dark << "onPrimary" << QString(fill) << 0.0 << QString() << 4.5;
            QTest::addRow("%s: tooltip", look) << dark << "tooltipText" << "tooltipBackground" << 0.0 << QString() << 4.5;
            // Every text on every tinted card (the status cards of home and of the Status
            // tab, the information banner, the selected server row, a marked choice): the
            // state's own text and the plain ones, on the tint over the page's background
            // (the cards of home and Status) and over the surface (rows, dialogs).
            const QList<QPair<const char *, const char *>> tints{{"success", "successText"}, {"danger", "dangerText"},
                                                                 {"warning", "warningText"}, {"warningMuted", "warningMuted"},
                                                                 {"info", "infoText"},       {"primary", "primaryText"}};
            // Each tint gives six rows: its own text and the two plain ones, over both grounds.
            // For "info" these are infoText, textPrimary and textSecondary over background and
            // over surface. Six tints make 36 rows per look.
            for (const auto &[fill, own] : tints)
                for (const char *under : {"background", "surface"})
                    for (const char *text : {own, "textPrimary", "textSecondary"})
                        QTest::addRow("%s: %s on %s's tint over %s", look, text, fill, under)
                            << dark << QString(text) << QString(fill) << 0.10 << QString(under) << 4.5;
            // The server list's figures on the selected row.
            for (const char *text : {"successText", "latencyGood", "warningText", "dangerText"})
                QTest::addRow("%s: %s on the selected row", look, text)
                    << dark << QString(text) << "primary" << 0.10 << "surface" << 4.5;
        }
    }
    void textKeepsItsContrast()
    {
        QFETCH(bool, dark);
        QFETCH(QString, text);
        QFETCH(QString, ground);
        QFETCH(double, tint);
        QFETCH(QString, under);
        QFETCH(double, least);
        const VpnPalette palette = dark ? VpnPalette::darkLook() : VpnPalette::lightLook();
        // Finds a colour by its token name in the chosen look. A name that is not in the table
        // ends the whole program, so a misspelt row cannot pass unnoticed.
        const auto token = [&](const QString &name) {
            for (const VpnPalette::Token &each : VpnPalette::tokens())
                if (name == QLatin1String(each.name))
                    return palette.*each.color;
            qFatal("no token %s", qPrintable(name));
        };
        QColor base = token(ground);
        // With a tint of 0 the ground is used as it is and `under` is not looked up, so opaque
        // rows can leave it out.
        if (tint > 0) {
            // The alpha has to be set before blending, as over() takes the tint's strength from
            // it. The blended result replaces the base, because contrast() would otherwise measure
            // the full-strength tint.
            base.setAlphaF(float(tint));
            base = over(base, token(under));
        }
        const double ratio = contrast(token(text), base);
        // On failure the message gives the measured ratio with two decimals, for example "4.37:1",
        // which shows how far the colour has to move.
        QVERIFY2(ratio >= least, qPrintable(QStringLiteral("%1:1").arg(ratio, 0, 'f', 2)));
    }
};

// Only colour arithmetic is needed, so the test runs without a GUI application and needs no
// display.
QTEST_GUILESS_MAIN(TestVpnPalette)
#include "tst_VpnPalette.moc"
