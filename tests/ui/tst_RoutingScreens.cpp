/*
 * Covers the two pages that decide which traffic goes through the tunnel: the choice of a mode and
 * the editor of custom domain and subnet rules. Each test signs a client in, opens its page, acts
 * on it as a user would, and compares what the page shows with what the settings service holds. An
 * accepted change is stored asynchronously and the page follows, so those checks wait and look
 * widgets up again. Refused input is checked at once, as nothing is to be stored.
 */
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "services/SettingsService.h"
#include "support/AppFixture.h"
#include "ui/screens/CustomRoutingRulesScreen.h"
#include "ui/screens/SplitTunnelingScreen.h"
#include "ui/widgets/ClickableFrame.h"
#include "ui/widgets/IconButton.h"
#include "ui/widgets/NoticeBar.h"

class TestRoutingScreens : public QObject
{
    Q_OBJECT

    AppEnvironment env;

    // Finds the card by its "mode" property, as all cards share one object name. It gives null if
    // no card has the mode.
    static ClickableFrame *card(QWidget *screen, const QString &mode)
    {
        for (ClickableFrame *candidate : screen->findChildren<ClickableFrame *>("modeCard"))
            if (candidate->property("mode").toString() == mode)
                return candidate;
        return nullptr;
    }
    // Values come in the order in which findChildren meets the labels, and the tests take this as
    // the order of the rules.
    static QStringList ruleValues(QWidget *screen)
    {
        QStringList values;
        for (QLabel *value : screen->findChildren<QLabel *>("ruleValue"))
            values << value->text();
        return values;
    }

private slots:
    void initTestCase() { QVERIFY(env.start()); }

    void modeCardsStoreTheModeAndOfferTheRulesInCustom()
    {
        auto c = env.client(true, {env.link("A")});
        QTRY_VERIFY(c->app->navigator());
        c->app->openRoute("/split-tunneling");
        auto *screen = qobject_cast<SplitTunnelingScreen *>(c->app->currentPage());
        QVERIFY(screen);
        QVERIFY(card(screen, "vpn_only")->property("chosen").toBool());
        // isVisibleTo asks whether the button would show if the page did, so the answer does not
        // depend on the state of the window.
        QVERIFY(!screen->editRulesButton()->isVisibleTo(screen));
        QVERIFY(visibleTexts(screen).contains("Весь трафик идёт через VPN‑соединение."));

        // A card's texts keep their place when it becomes the chosen one.
        const auto textPlace = [&screen](const QString &mode) {
            // The second label in the card is its title. Its place is measured within the card, so
            // a shift of the whole card does not count.
            const QLabel *title = card(screen, mode)->findChildren<QLabel *>().value(1);
            return QRect(title->mapTo(card(screen, mode), QPoint(0, 0)), title->size());
        };
        // Lets the layout settle before measuring; the same pause precedes the second measurement,
        // so both see a finished layout.
        QTest::qWait(50);
        const QRect before = textPlace("custom");
        QTest::mouseClick(card(screen, "custom"), Qt::LeftButton);
        QTRY_COMPARE(c->settings.settings().splitMode(), "custom");
        // The card is looked up on every try and tested for null, because the page may be between
        // two states while it follows the settings.
        QTRY_VERIFY(card(screen, "custom") && card(screen, "custom")->property("chosen").toBool());
        QTest::qWait(50);
        QCOMPARE(textPlace("custom"), before);
        QVERIFY(screen->editRulesButton()->isVisibleTo(screen));
        QCOMPARE(screen->editRulesButton()->text(), "Редактировать правила");

        QTest::mouseClick(card(screen, "russian_direct"), Qt::LeftButton);
        QTRY_COMPARE(c->settings.settings().splitMode(), "russian_direct");
        QTRY_VERIFY(!screen->editRulesButton()->isVisibleTo(screen));

        // An unknown stored mode reads as everything through the tunnel.
        AppSettings odd = c->settings.settings();
        // Written straight to the settings, since no card offers such a mode; copyWith replaces
        // the named field and keeps the others.
        await(c->settings.updateSettings(odd.copyWith({.splitMode = QStringLiteral("legacy")})));
        QTRY_VERIFY(card(screen, "vpn_only")->property("chosen").toBool());
    }

    void rulesEditorAddsAndDeletesRules()
    {
        auto c = env.client(true, {env.link("A")});
        QTRY_VERIFY(c->app->navigator());
        // Pushed directly, because the button leading to the editor is shown only in the "custom"
        // mode.
        c->app->pushPage(new CustomRoutingRulesScreen(c->settings, *c->app));
        auto *editor = qobject_cast<CustomRoutingRulesScreen *>(c->app->currentPage());
        QVERIFY(visibleTexts(editor).contains("Пока нет ни одного правила"));
        QCOMPARE(editor->typeMenu()->currentText(), "Домен");
        QCOMPARE(editor->actionMenu()->currentText(), "Всегда через VPN");
        QCOMPARE(editor->addButton()->text(), "Добавить правило");

        // Only spaces: a notice, nothing stored, the spaces stay.
        QTest::keyClicks(editor->valueField(), "   ");
        QTest::mouseClick(editor->addButton(), Qt::LeftButton);
        QCOMPARE(c->app->notice()->text(), "Укажите домен или подсеть");
        QCOMPARE(editor->valueField()->text(), "   ");
        QVERIFY(c->settings.settings().customRules().isEmpty());

        // Not a domain: said, marked, nothing stored; the mark goes as the text is changed.
        editor->valueField()->setText("not a domain!!");
        QTest::mouseClick(editor->addButton(), Qt::LeftButton);
        QCOMPARE(c->app->notice()->text(), "Некорректный домен");
        QVERIFY(editor->valueField()->property("error").toBool());
        QVERIFY(c->settings.settings().customRules().isEmpty());
        // Clearing counts as a change of the text, so the error mark has to go without another
        // attempt to add.
        editor->valueField()->clear();
        QVERIFY(!editor->valueField()->property("error").toBool());

        // Surrounding spaces are cut before checking and storing: "  example.com " becomes
        // "example.com".
        editor->valueField()->setText("  example.com ");
        QTest::mouseClick(editor->addButton(), Qt::LeftButton);
        QTRY_COMPARE(ruleValues(editor), QStringList{"example.com"});
        QTRY_VERIFY(editor->valueField()->text().isEmpty());
        QVERIFY(!editor->isAdding());
        QVERIFY(visibleTexts(editor).contains("Всегда через VPN"));

        // The same value as "direct" is another rule; the very same rule is stored once.
        editor->actionMenu()->setCurrentIndex(1);
        QTest::keyClicks(editor->valueField(), "example.com");
        QTest::keyClick(editor->valueField(), Qt::Key_Return);
        QTRY_COMPARE(ruleValues(editor).size(), 2);
        QVERIFY(visibleTexts(editor).contains("Обходить VPN (напрямую)"));
        QTRY_VERIFY(editor->valueField()->text().isEmpty());
        QTest::keyClicks(editor->valueField(), "example.com");
        QTest::mouseClick(editor->addButton(), Qt::LeftButton);
        // A duplicate adds no row to wait for, so the emptied field is the sign that the attempt
        // is over. Only then does the count of 2 mean anything.
        QTRY_VERIFY(editor->valueField()->text().isEmpty());
        QCOMPARE(c->settings.settings().customRules().size(), 2);

        editor->typeMenu()->setCurrentIndex(1);
        QVERIFY(visibleTexts(editor).contains("Подсеть (1.2.3.0/24)"));
        QTest::keyClicks(editor->valueField(), "10.0.0.0/8");
        QTest::mouseClick(editor->addButton(), Qt::LeftButton);
        // New rules go to the end, whatever their type, so the subnet is third.
        QTRY_COMPARE(ruleValues(editor), (QStringList{"example.com", "example.com", "10.0.0.0/8"}));
        QCOMPARE(c->settings.settings().customRules().last().type, CustomRuleType::cidr);

        // Delete: at once, no question.
        QTest::mouseClick(editor->findChildren<IconButton *>("deleteRuleButton").first(), Qt::LeftButton);
        QTRY_COMPARE(ruleValues(editor), (QStringList{"example.com", "10.0.0.0/8"}));
        // The two example.com rows look alike in ruleValues; the remaining action, direct, proves
        // that the right one was deleted.
        QCOMPARE(c->settings.settings().customRules().first().action, CustomRuleAction::direct);
    }
};

QTEST_MAIN(TestRoutingScreens)
#include "tst_RoutingScreens.moc"
