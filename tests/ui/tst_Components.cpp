/*
 * Shows the widgets, dialogs and drawing helpers of the user interface in real windows and checks
 * what can be read back from them: geometry, state, pixels and log lines. The asset folder and the
 * theme are process-wide, so they are set once before the tests, and a test that changes one has
 * to put it back. A slot ending in _data fills the table for the slot of the same name without
 * that ending, which then runs once per row. Animated values are awaited with the QTRY macros,
 * which keep the event loop turning; plain macros check what must hold at once.
 */
#include <QApplication>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "support/AppLog.h"
#include "ui/ExitDialog.h"
#include "ui/services/LanguageController.h"
#include "ui/theme/AppTheme.h"
#include "ui/theme/VpnColors.h"
#include "ui/utils/AssetPaths.h"
#include "ui/utils/SvgIcons.h"
#include "ui/widgets/AnimatedCard.h"
#include "ui/widgets/CountryFlagIcon.h"
#include "ui/widgets/MessageDialog.h"
#include "ui/screens/ChoiceDialog.h"
#include "ui/widgets/NoticeBar.h"
#include "ui/widgets/PulseIndicator.h"
#include "ui/widgets/ScaleButton.h"
#include "ui/widgets/ShimmerLoading.h"
#include "ui/widgets/SkeletonBox.h"
#include "ui/widgets/SkeletonServerCard.h"

using namespace std::chrono_literals;

// Qt Test runs the private slots on one instance in the order they are declared, with initTestCase
// before the others. Widgets are local to each test, so none survives into the next.
class TestComponents : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The macro has to expand to a string literal, as QStringLiteral takes nothing else. The
        // flag and icon tests below load their images from this folder.
        AssetPaths::setBaseDir(QStringLiteral(VEXLORA_SOURCE_DIR));
        AppTheme::apply(*qApp);
    }

    void latencyColours_data()
    {
        QTest::addColumn<int>("ping"); // -1: not measured
        QTest::addColumn<QColor>("colour");
        QTest::newRow("not measured") << -1 << VpnColors::textSecondary();
        QTest::newRow("0") << 0 << VpnColors::successText();
        QTest::newRow("49") << 49 << VpnColors::successText();
        // The rows come in pairs on both sides of a limit (49 and 50, 99 and 100, 199 and 200), so
        // a limit moved by one fails a row.
        QTest::newRow("50") << 50 << VpnColors::latencyGood();
        QTest::newRow("99") << 99 << VpnColors::latencyGood();
        QTest::newRow("100") << 100 << VpnColors::warningText();
        QTest::newRow("199") << 199 << VpnColors::warningText();
        QTest::newRow("200") << 200 << VpnColors::dangerText();
        QTest::newRow("5000") << 5000 << VpnColors::dangerText();
    }
    void latencyColours()
    {
        QFETCH(int, ping);
        QFETCH(QColor, colour);
        // Only a negative ping becomes nullopt. A ping of 0 is passed on as a real measurement and
        // expects the success colour, so a check that treated 0 as absent would fail here.
        QCOMPARE(VpnColors::latencyColor(ping < 0 ? std::nullopt : std::optional<int>(ping)), colour);
    }

    void animatedCardStartsOnceAfterItsDelay()
    {
        QWidget host;
        auto *layout = new QVBoxLayout(&host);
        auto *card = new AnimatedCard(new QLabel("row"), 0ms);
        layout->addWidget(card);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // Awaited although the delay is 0 ms, so that the test does not depend on whether the card
        // starts within show or in a later turn of the event loop.
        QTRY_VERIFY(card->hasStarted());
        QTRY_VERIFY(card->isFinished());
        QCOMPARE(card->child()->geometry().top(), 0); // risen into place
        QVERIFY(!card->child()->graphicsEffect());    // and drawn directly again

        card->hide();
        card->show(); // a redraw does not replay it
        // Read at once after show: a replay would have put the progress back below 1.0, and a
        // waiting check would miss that, because the replay ends at 1.0 again.
        QCOMPARE(card->progress(), 1.0);
    }

    void animatedCardHiddenDuringItsDelayEntersWhenShownAgain()
    {
        QWidget host;
        auto *layout = new QVBoxLayout(&host);
        // Both cards wait out the same 100 ms. One is deleted and the other hidden during that
        // time, the two ways in which a pending start can come too late.
        auto *removed = new AnimatedCard(new QLabel("gone"), 100ms);
        auto *hidden = new AnimatedCard(new QLabel("hidden"), 100ms);
        layout->addWidget(removed);
        layout->addWidget(hidden);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // This has to be read before the 100 ms delay is over, so nothing slow belongs between
        // show and the hide below.
        QVERIFY(!hidden->hasStarted());
        QCOMPARE(hidden->progress(), 0.0);
        QVERIFY(hidden->child()->y() > 0); // starts lower
        delete removed;
        hidden->hide();
        // 250 ms is well past the 100 ms delay. A start still pending for the deleted card would
        // reach a dead object in this wait, and one for the hidden card would show up in the
        // checks that follow.
        QTest::qWait(250);
        QVERIFY(!hidden->hasStarted());
        QCOMPARE(hidden->progress(), 0.0);
        // Shown again (the user came back to the tab): it enters instead of staying invisible.
        hidden->show();
        QTRY_VERIFY(hidden->isFinished());
        QVERIFY(!hidden->child()->graphicsEffect());
    }

    // Content that grows after the card is laid out (a wrapped text set later) gets its room:
    // nothing of it is cut off at the card's old height.
    void animatedCardGrowsWithItsContent()
    {
        QWidget host;
        // The fixed width makes the long text wrap; a free window could grow wider instead and
        // leave the height as it was.
        host.setFixedWidth(200);
        auto *layout = new QVBoxLayout(&host);
        auto *frame = new QFrame;
        auto *inner = new QVBoxLayout(frame);
        auto *label = new QLabel("short");
        label->setWordWrap(true);
        inner->addWidget(label);
        auto *card = new AnimatedCard(frame, 0ms);
        layout->addWidget(card);
        // The stretch takes the spare height of the window. Without it the card could fill the
        // window from the beginning, and its growth would not be seen.
        layout->addStretch();
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QTRY_VERIFY(card->isFinished());
        const int oneLine = card->height();
        label->setText("a text long enough to wrap onto several lines at this width");
        QTRY_VERIFY(card->height() > oneLine);
        // The card growing is not enough: the label inside must have the full height its wrapped
        // text needs at its present width.
        QTRY_VERIFY(label->height() >= label->heightForWidth(label->width()));
    }

    void scaleButtonWithoutActionStillShrinksAndSpringsBack()
    {
        auto *face = new QLabel("go");
        ScaleButton button(face);
        button.resize(100, 100);
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(50, 50));
        QTRY_COMPARE(button.scale(), 0.95);
        // The face is really resized, not only painted smaller: 100 px at scale 0.95 gives 95 px,
        // and the release brings back 100.
        QCOMPARE(face->width(), 95);
        QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(50, 50));
        QTRY_COMPARE(button.scale(), 1.0);
        QCOMPARE(face->width(), 100);
        const QString log = appLog();
        // The log lines are matched letter by letter, so a changed wording in the button has to be
        // changed here too. The warning is the one for a button built without an action.
        QVERIFY(log.contains("[DEBUG] 🟣 [ScaleButton] onTapDown вызван"));
        QVERIFY(log.contains("[DEBUG] 🟣 [ScaleButton] onTapUp вызван"));
        QVERIFY(log.contains("[WARNING] ⚠️ [ScaleButton] widget.onTap == null!"));
    }

    void scaleButtonRunsItsActionOnReleaseOnly()
    {
        // Declared before the button because the action holds a reference to it, and locals are
        // destroyed in reverse order.
        int taps = 0;
        ScaleButton button(new QLabel("go"), [&taps] { ++taps; });
        button.resize(100, 100);
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(50, 50));
        QCOMPARE(taps, 1);
        QVERIFY(appLog().contains("[INFO] 🟣 [ScaleButton] Вызываем widget.onTap()"));

        // Released outside: abandoned, no action.
        QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(50, 50));
        // The point lies outside the 100 by 100 button, but QTest sends the release to the button
        // all the same, as a mouse grab would. The count therefore stays at 1.
        QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(150, 150));
        QCOMPARE(taps, 1);
        QTRY_COMPARE(button.scale(), 1.0);
        QVERIFY(appLog().contains("🟣 [ScaleButton] onTapCancel вызван"));

        // The key event goes straight to the button, so no focus is needed. The count reaches 2:
        // one from the click, none from the abandoned press, one from the space key.
        QTest::keyClick(&button, Qt::Key_Space);
        QCOMPARE(taps, 2);
    }

    void shimmerBandShowsOnlyWhileItOverlapsThePlaceholder_data()
    {
        QTest::addColumn<qreal>("t");
        QTest::addColumn<bool>("lit");
        // At -1 and 1 the band only touches the edge of the placeholder and must not light it;
        // -0.5, 0 and 0.5 lie between these ends and must.
        QTest::newRow("-2") << -2.0 << false;
        QTest::newRow("-1") << -1.0 << false;
        QTest::newRow("-0.5") << -0.5 << true;
        QTest::newRow("0") << 0.0 << true;
        QTest::newRow("0.5") << 0.5 << true;
        QTest::newRow("1") << 1.0 << false;
        QTest::newRow("1.5") << 1.5 << false;
    }
    void shimmerBandShowsOnlyWhileItOverlapsThePlaceholder()
    {
        QFETCH(qreal, t);
        QFETCH(bool, lit);
        // A placeholder with a transparent hole at its right end.
        auto *content = new QWidget;
        // The content is 200 px wide and the box covers the first 160, which leaves a hole from
        // 160 to 199.
        content->setFixedSize(200, 40);
        auto *box = new SkeletonBox(160, 40, 0, content);
        box->move(0, 0);
        ShimmerLoading shimmer(content);
        shimmer.resize(200, 40);
        shimmer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shimmer));
        QVERIFY(shimmer.isSweeping());
        // The sweep is still running, but no event loop turns between setT and grab, so it cannot
        // replace this t before the picture is taken.
        shimmer.setT(t);
        const QImage image = shimmer.grab().toImage();
        const QColor plain = VpnColors::surfaceMuted();
        bool brighter = false;
        // Samples every fifth logical column from 0 to 155. The picture may have more pixels than
        // the widget on a scaled screen, so x is converted: with a picture 400 wide, x 155 reads
        // pixel 310. One pixel differing from the plain colour is enough to count as lit.
        for (int x = 0; x < 160; x += 5)
            brighter |= QColor(image.pixel(x * image.width() / 200, 20)) != plain;
        QCOMPARE(brighter, lit);
        // Never outside the placeholder's own pixels.
        const QColor hole = image.pixelColor(180 * image.width() / 200, 20);
        // Column 180 is the middle of the hole, where nothing but the window background may show.
        // The palette of a fresh widget gives that colour under the theme in use.
        const QColor bare = QWidget().palette().color(QPalette::Window);
        QCOMPARE(hole.rgb(), bare.rgb());
    }

    void skeletonServerCardShimmers()
    {
        QWidget window;
        window.resize(400, 120);
        auto *layout = new QVBoxLayout(&window);
        auto *card = new SkeletonServerCard;
        layout->addWidget(card);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(card->shimmer()->isSweeping());
        // The window is hidden, not the card, so the sweep has to stop through the hide event that
        // Qt passes on to visible children. It is checked at once, without waiting.
        window.hide();
        QVERIFY(!card->shimmer()->isSweeping());
    }

    void countryFlagIconFallsBack_data()
    {
        QTest::addColumn<QString>("emoji");  // "-": none
        QTest::addColumn<QString>("code");   // "-": none
        // The enum travels as an int, which the table can hold without a metatype registered for
        // it.
        QTest::addColumn<int>("look");
        QTest::addColumn<QSize>("size");
        QTest::newRow("nothing") << "-" << "-" << int(CountryFlagIcon::Look::nothing) << QSize(0, 0);
        QTest::newRow("empty texts") << "" << "" << int(CountryFlagIcon::Look::nothing) << QSize(0, 0);
        QTest::newRow("code with image") << "-" << "nl" << int(CountryFlagIcon::Look::image) << QSize(32, 32);
        // Without a code the country has to come from the emoji itself, whose two regional
        // indicator symbols spell DE.
        QTest::newRow("emoji with image") << "🇩🇪" << "-" << int(CountryFlagIcon::Look::image) << QSize(32, 32);
        // The same code \"zz\" without an image gives the emoji when there is one and, in the next
        // row, the code as text.
        QTest::newRow("no image, emoji") << "🇷🇺" << "zz" << int(CountryFlagIcon::Look::emoji) << QSize(32, 32);
        QTest::newRow("no image, code") << "-" << "zz" << int(CountryFlagIcon::Look::code) << QSize(32, 32);
        QTest::newRow("emoji without code") << "🌐" << "-" << int(CountryFlagIcon::Look::emoji) << QSize(32, 32);
    }
    void countryFlagIconFallsBack()
    {
        QFETCH(QString, emoji);
        QFETCH(QString, code);
        QFETCH(int, look);
        QFETCH(QSize, size);
        // Only \"-\" becomes nullopt. An empty text stays a present but empty value, and the
        // \"empty texts\" row expects it to look the same as none.
        const auto given = [](const QString &text) { return text == "-" ? std::nullopt : std::optional<QString>(text); };
        CountryFlagIcon icon(given(emoji), given(code), 32);
        QCOMPARE(int(icon.look()), look);
        QCOMPARE(icon.sizeHint(), size);
        QCOMPARE(icon.minimumSize(), size);
    }

    void ruWithoutItsImageShowsTheEmojiOrTheCode()
    {
        QTemporaryDir empty; // an asset folder without flags
        AssetPaths::setBaseDir(empty.path());
        // Both icons are built while the folder is empty, and the real folder is put back before
        // the first check: a failing QCOMPARE leaves the slot at once and would hand the empty
        // folder to the tests after it. The looks read below must therefore have been settled in
        // the constructor.
        CountryFlagIcon withEmoji(QStringLiteral("🇷🇺"), QStringLiteral("ru"), 40);
        CountryFlagIcon withCode(std::nullopt, QStringLiteral("ru"), 40);
        AssetPaths::setBaseDir(QStringLiteral(VEXLORA_SOURCE_DIR));
        QCOMPARE(withEmoji.look(), CountryFlagIcon::Look::emoji);
        QCOMPARE(withCode.look(), CountryFlagIcon::Look::code);
        // The code is drawn in upper case inside a grey circle.
        withCode.show();
        QVERIFY(QTest::qWaitForWindowExposed(&withCode));
        const QImage image = withCode.grab().toImage();
        // Reads a point in the middle column, 2 of 40 px below the top: inside the circle but
        // above the letters. In a picture 80 pixels high this is row 4.
        QCOMPARE(image.pixelColor(image.width() / 2, 2 * image.height() / 40).rgb(), VpnColors::surfaceMuted().rgb());
    }

    void svgIconIsRecolouredAndFitted()
    {
        // Size 24 at a pixel ratio of 2.0 gives a pixmap of 48 by 48 pixels that still reports 24
        // by 24 to the layout.
        const QPixmap icon = SvgIcons::icon(SvgIcons::power, VpnColors::primary(), 24, 2.0);
        QCOMPARE(icon.deviceIndependentSize(), QSizeF(24, 24));
        const QImage image = icon.toImage();
        QCOMPARE(image.size(), QSize(48, 48));
        int painted = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                // Smoothed edges are partly transparent and their colour may be rounded, so only
                // fully opaque pixels are compared.
                if (pixel.alpha() == 255) {
                    ++painted;
                    QCOMPARE(pixel.rgb(), VpnColors::primary().rgb());
                }
            }
        // Without this count an empty picture would pass, as the loop would have compared nothing.
        QVERIFY(painted > 50);
        // A missing file gives a transparent square of the size asked for.
        const QImage missing = SvgIcons::icon("assets/icons/none.svg", Qt::red, 16, 1.0).toImage();
        QCOMPARE(missing.size(), QSize(16, 16));
        QCOMPARE(missing.pixelColor(8, 8).alpha(), 0);
    }

    // Message and choice dialogs show all their text, in both languages (and at 200 %: the
    // same test runs again so), sit at the centre of their window and dim it while open.
    void dialogsShowAllTheirText()
    {
        for (const bool english : {false, true}) {
            // Lives for one pass of the loop, so the dialogs are built and shown while its
            // language is in force. The message and choice dialogs are given the same Russian
            // texts in both passes.
            LanguageController language(english ? QStringLiteral("en") : QStringLiteral("ru"));
            QWidget window;
            window.resize(400, 700);
            window.show();
            const QList<QDialog *> dialogs{
                new ExitDialog(&window),
                new MessageDialog(QStringLiteral("Где найти ключ доступа?"),
                                  QStringLiteral("Ключ доступа (например: Rm7tWz2bLq_Hy4Ds) вы получаете при покупке "
                                                 "подписки.\n\nЕсли у вас нет ключа, обратитесь к администратору или "
                                                 "посетите сайт для покупки."),
                                  {{QStringLiteral("Понятно"), QStringLiteral("text")}}, &window),
                new ChoiceDialog(QStringLiteral("Выбрать DNS сервер"), QStringLiteral("dnsRow"),
                                 {{QStringLiteral("a"), QStringLiteral("Cloudflare (1.1.1.1) — быстрый и конфиденциальный")},
                                  {QStringLiteral("b"), QStringLiteral("Google (8.8.8.8)")}},
                                 QStringLiteral("a"), &window)};
            for (QDialog *dialog : dialogs) {
                dialog->show();
                QVERIFY(QTest::qWaitForWindowExposed(dialog));
                for (QLabel *label : dialog->findChildren<QLabel *>()) {
                    if (label->text().isEmpty())
                        continue;
                    // A wrapping label needs the height for the width it really got; a single-line
                    // one needs its size hint.
                    const int needed = label->wordWrap() ? label->heightForWidth(label->width()) : label->sizeHint().height();
                    // In the dialog's own coordinates, so that a label tall enough for its text
                    // but reaching past the dialog's edge is caught as well.
                    const QRect inDialog(label->mapTo(dialog, QPoint(0, 0)), label->size());
                    QVERIFY2(label->height() >= needed && label->width() >= std::min(label->sizeHint().width(), inDialog.width())
                                 && dialog->rect().contains(inDialog),
                             qPrintable(QStringLiteral("\"%1\": %2 px of %3").arg(label->text().left(30)).arg(label->height()).arg(needed)));
                }
                // Goes by the class name in the meta-object; the result names the screenshot and
                // the failing dialog.
                const QString name = dialog->inherits("ExitDialog") ? QStringLiteral("exit")
                    : dialog->inherits("ChoiceDialog")               ? QStringLiteral("choice")
                                                                     : QStringLiteral("message");
                const QPoint centre = window.mapToGlobal(window.rect().center());
                // A dialog is a window of its own, so its geometry is in screen coordinates, like
                // the centre mapped above. Two pixels are allowed for rounding when the sizes are
                // odd or even.
                QVERIFY2((dialog->geometry().center() - centre).manhattanLength() <= 2,
                         qPrintable(QStringLiteral("%1,%2").arg(dialog->geometry().center().x()).arg(dialog->geometry().center().y())));
                // More than one scrim may be a direct child of the window, since all three dialogs
                // are built before the first is shown. The visible one belongs to the dialog that
                // is open.
                QWidget *scrim = nullptr;
                for (QWidget *each : window.findChildren<QWidget *>("dialogScrim", Qt::FindDirectChildrenOnly))
                    if (each->isVisible())
                        scrim = each;
                QVERIFY2(scrim, qPrintable(name));
                QCOMPARE(scrim->geometry(), window.rect());
                // Saved in the working directory under a name for each dialog and language, such
                // as screenshot-exit-dialog-en.png. The result of saving is not checked.
                dialog->grab().save(QStringLiteral("screenshot-%1-dialog%2.png").arg(name, english ? QStringLiteral("-en") : QString()));
                dialog->hide();
                QVERIFY(!scrim->isVisible());
                // Deleted only after the scrim has been read, since the scrim may go together with
                // its dialog.
                delete dialog;
            }
        }
    }

    void noticesShowOutsideTextAsPlainText()
    {
        QWidget window;
        window.resize(400, 700);
        // Declared after the window and so destroyed before it; in the other order the window
        // could delete a child that lives on the stack.
        NoticeBar notice(&window);
        window.show();
        // The text holds a tag, an entity and an image, which a QLabel left at its default format
        // would take for rich text and render. It has to come back from text() unchanged.
        notice.show("<b>Сервер</b> &amp; <img src=x>", VpnColors::dangerStrong, 50ms);
        const QLabel *label = notice.findChild<QLabel *>();
        // No event loop turns between show and these checks, so the 50 ms cannot run out before
        // they are done.
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QCOMPARE(notice.text(), "<b>Сервер</b> &amp; <img src=x>");
        QVERIFY(notice.geometry().bottom() < window.height());
        QTRY_VERIFY(notice.text().isEmpty()); // gone after its duration
    }

    void pulseIndicatorPulsesWhileShown()
    {
        PulseIndicator pulse(VpnColors::success, 8);
        QCOMPARE(pulse.size(), QSize(20, 20));
        pulse.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pulse));
        QVERIFY(pulse.isPulsing());
        // Any later value that differs proves that the animation moves; which value it is does not
        // matter.
        const qreal first = pulse.phase();
        QTRY_VERIFY(pulse.phase() != first);
        pulse.hide();
        QVERIFY(!pulse.isPulsing());
    }
};

// Supplies main with the application object the widgets need. The moc include after it is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestComponents)
#include "tst_Components.moc"
