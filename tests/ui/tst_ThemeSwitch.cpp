#include <QAbstractButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "providers/TunnelHealth.h"

#include "services/SettingsService.h"
#include "support/AppFixture.h"
#include "support/FakeColorScheme.h"
#include "ui/screens/CustomRoutingRulesScreen.h"
#include "ui/screens/ThemeDialog.h"
#include "ui/services/LanguageController.h"
#include "ui/MainNavigator.h"
#include "ui/theme/ThemeController.h"
#include "ui/theme/VpnColors.h"
#include "ui/widgets/AppBar.h"
#include "ui/widgets/ClickableFrame.h"

using Scheme = SystemColorScheme::Scheme;

class TestThemeSwitch : public QObject
{
    Q_OBJECT

    AppEnvironment env;

    // What the window shows of its look: the page's background, a secondary text's colour,
    // the back arrow's pixels, the rules field's fill.
    struct Seen
    {
        QRgb background;
        QRgb secondaryText;
        QRgb arrow;
        QRgb field;
    };
    static QRgb darkestPixel(const QImage &image)
    {
        QRgb found = qRgb(255, 255, 255);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) == 255 && qGray(image.pixel(x, y)) < qGray(found))
                    found = image.pixel(x, y);
        return found;
    }
    static QRgb lightestPixel(const QImage &image)
    {
        QRgb found = qRgb(0, 0, 0);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) == 255 && qGray(image.pixel(x, y)) > qGray(found))
                    found = image.pixel(x, y);
        return found;
    }
    static Seen seen(CustomRoutingRulesScreen *page)
    {
        const QImage shot = page->grab().toImage();
        QLabel *secondary = nullptr;
        for (QLabel *label : page->findChildren<QLabel *>())
            if (label->palette().color(QPalette::WindowText) == VpnColors::textSecondary() && !label->text().isEmpty())
                secondary = label;
        const QImage arrow = page->findChild<AppBar *>()->findChild<QAbstractButton *>()->icon().pixmap(24).toImage();
        const QImage field = page->valueField()->grab().toImage();
        return {shot.pixel(shot.width() / 2, shot.height() - 4),
                secondary ? secondary->palette().color(QPalette::WindowText).rgb() : 0,
                VpnColors::isDark() ? lightestPixel(arrow) : darkestPixel(arrow),
                field.pixel(field.width() - 6, field.height() / 2)};
    }

    // Every text the window shows or names, in the order of its widgets.
    static QStringList shownTexts(QWidget *window)
    {
        QStringList texts;
        for (QWidget *widget : window->findChildren<QWidget *>()) {
            if (!widget->isVisibleTo(window))
                continue;
            if (auto *label = qobject_cast<QLabel *>(widget))
                texts << label->text();
            if (auto *button = qobject_cast<QAbstractButton *>(widget))
                texts << button->text();
            if (auto *tabs = qobject_cast<QTabBar *>(widget))
                for (int i = 0; i < tabs->count(); ++i)
                    texts << tabs->tabText(i);
            texts << widget->accessibleName() << widget->toolTip();
        }
        texts.removeAll(QString());
        return texts;
    }
    static QStringList russian(const QStringList &texts)
    {
        static const QRegularExpression cyrillic(QStringLiteral("[А-Яа-яЁё]"));
        return texts.filter(cyrillic);
    }

private slots:
    void initTestCase() { QVERIFY(env.start()); }

    // On a signed-in window with a page pushed and a rule half typed: Russian to English
    // and back, every text at once, nothing else changed.
    void theLanguageChangesLiveAndKeepsWhatIsOpen()
    {
        auto c = env.client(true, {env.link("A")});
        QTRY_VERIFY(c->app->navigator());
        LanguageController language(c->settings.settings().language());
        language.follow(c->settings);
        c->app->pushPage(new CustomRoutingRulesScreen(c->settings, *c->app));
        auto *page = qobject_cast<CustomRoutingRulesScreen *>(c->app->currentPage());
        QTRY_VERIFY(page && page->isVisible());
        QTest::keyClicks(page->valueField(), "example.org");
        // A language change asks for the location again; the texts compared are those of a
        // settled lookup.
        QTRY_VERIFY_WITH_TIMEOUT(!c->session->address().isLoading() && c->session->address().ipInfo() != IpInfo::empty(), 10000);
        const QStringList before = shownTexts(&c->window);
        QVERIFY(before.contains("Пользовательские правила"));
        QVERIFY(before.contains("Главная")); // the navigator's tabs behind the page

        await(c->settings.setLanguage("en"));
        QCOMPARE(language.language(), "en");
        QStringList english = shownTexts(&c->window);
        // The location is the geolocation service's own text (the fake one answers in Russian
        // whatever it is asked).
        english.removeAll(c->session->address().ipInfo().fullLocation());
        QVERIFY2(russian(english).isEmpty(), qPrintable(russian(english).join(" | ")));
        QVERIFY(english.contains("Custom rules"));
        QVERIFY(english.contains("Add rule"));
        QVERIFY(english.contains("Home"));
        QCOMPARE(c->app->currentPage(), page);
        QCOMPARE(page->valueField()->text(), "example.org");
        // The pages built after the change are in English too.
        c->app->popPage();
        c->app->navigator()->setCurrentTab(3);
        QTRY_VERIFY(shownTexts(&c->window).contains("Sign out"));
        QVERIFY(russian(shownTexts(&c->window)).filter(QRegularExpression("^(?!Русский$)")).isEmpty());

        await(c->settings.setLanguage("ru"));
        c->app->navigator()->setCurrentTab(0);
        c->app->pushPage(page = new CustomRoutingRulesScreen(c->settings, *c->app));
        QTRY_VERIFY(page->isVisible());
        QTest::keyClicks(page->valueField(), "example.org");
        QTRY_VERIFY(page->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!c->session->address().isLoading() && c->session->address().ipInfo() != IpInfo::empty(), 10000);
        const QStringList again = shownTexts(&c->window);
        for (const QString &text : before)
            QVERIFY2(again.contains(text), qPrintable(text));
        QVERIFY(!again.contains("Custom rules") && !again.contains("Home"));
    }

    // On a signed-in window with a page pushed and a rule half typed: each change of the
    // look redraws every colour at once, and nothing else changes.
    void theLookChangesLiveAndKeepsWhatIsOpen()
    {
        auto c = env.client(true, {env.link("A")});
        QTRY_VERIFY(c->app->navigator());
        FakeColorScheme desktop(Scheme::light);
        ThemeController theme(*qApp, desktop, c->settings.settings().theme());
        theme.follow(c->settings);
        QCOMPARE(theme.choice(), "system");
        QVERIFY(!VpnColors::isDark());

        c->app->pushPage(new CustomRoutingRulesScreen(c->settings, *c->app));
        auto *page = qobject_cast<CustomRoutingRulesScreen *>(c->app->currentPage());
        QVERIFY(page);
        QTRY_VERIFY(page->isVisible());
        QTest::keyClicks(page->valueField(), "example.org");
        const Seen light = seen(page);
        QCOMPARE(light.background, VpnColors::background().rgb());
        QCOMPARE(light.secondaryText, VpnColors::textSecondary().rgb());

        // The desktop turns dark: "Как в системе" follows it.
        desktop.set(Scheme::dark);
        QVERIFY(VpnColors::isDark());
        const Seen dark = seen(page);
        QCOMPARE(dark.background, VpnPalette::darkLook().background.rgb());
        QCOMPARE(dark.secondaryText, VpnPalette::darkLook().textSecondary.rgb());
        QVERIFY(qGray(dark.arrow) > 200); // the back arrow is drawn light on dark
        QVERIFY(qGray(dark.field) < 80);  // and the field's fill is dark
        QCOMPARE(desktop.lastFrameDark, std::optional<bool>(true));

        // "Светлая" wins over the dark desktop; "Тёмная" over a light one.
        await(c->settings.setTheme("light"));
        QVERIFY(!VpnColors::isDark());
        const Seen back = seen(page);
        QCOMPARE(back.background, light.background);
        QCOMPARE(back.secondaryText, light.secondaryText);
        QCOMPARE(back.arrow, light.arrow);
        QCOMPARE(back.field, light.field);
        desktop.set(Scheme::light);
        await(c->settings.setTheme("dark"));
        QCOMPARE(seen(page).background, dark.background);
        desktop.set(Scheme::dark);
        desktop.set(Scheme::light);
        QVERIFY(VpnColors::isDark());

        // What was open and typed is still there.
        QCOMPARE(c->app->currentPage(), page);
        QCOMPARE(page->valueField()->text(), "example.org");
        await(c->settings.setTheme("system"));
        QVERIFY(!VpnColors::isDark());
        c->app->popPage();
    }

    // Connected, the look switched live: every text shown on home and on the Status tab is
    // in the new look's colour, which drawing it again from its role would not change.
    void textsFollowALiveSwitchWhileConnected()
    {
        auto c = env.client(true, {env.link("A")});
        QTRY_VERIFY(c->app->navigator());
        QTRY_VERIFY_WITH_TIMEOUT(c->settled(), 20000);
        FakeColorScheme desktop(Scheme::light);
        ThemeController theme(*qApp, desktop, QStringLiteral("light"));
        QVERIFY(await(c->session->connection().connect(c->session->servers().servers().first())));
        MainNavigator *navigator = c->app->navigator();
        // Each visible text's colour is the one a fresh look would give it.
        const auto textsFollow = [&] {
            for (const char *choice : {"dark", "light", "dark", "light"}) {
                theme.setChoice(QString::fromLatin1(choice));
                QTest::qWait(50);
                for (int tab : {0, 2}) {
                    navigator->setCurrentTab(tab);
                    QTest::qWait(50);
                    for (QLabel *label : c->window.findChildren<QLabel *>()) {
                        if (!label->isVisibleTo(&c->window) || label->text().isEmpty())
                            continue;
                        const QColor shown = label->palette().color(QPalette::WindowText);
                        QEvent again(Looks::themeChange());
                        QCoreApplication::sendEvent(label, &again);
                        QVERIFY2(label->palette().color(QPalette::WindowText) == shown,
                                 qPrintable(QStringLiteral("\"%1\" (%2) kept %3 after the switch to %4")
                                                .arg(label->text(), label->objectName(), shown.name(), QLatin1String(choice))));
                    }
                }
            }
        };
        QTRY_COMPARE(c->session->health().state(), TunnelHealth::State::healthy);
        textsFollow();
        if (QTest::currentTestFailed())
            return;
        // And while the warning shows.
        env.server->stop();
        navigator->setCurrentTab(0);
        QTRY_VERIFY_WITH_TIMEOUT(c->window.findChild<QLabel *>("troubleText")->isVisibleTo(&c->window), 10000);
        textsFollow();
        QVERIFY(env.server->start());
        theme.setChoice(QStringLiteral("light"));
    }

    // The "Тема" tile opens the choice without an event loop of its own; a choice is
    // stored and put in force, and the tile says it.
    void theThemeTileStoresTheChoice()
    {
        auto c = env.client(true, {env.link("A")});
        QTRY_VERIFY(c->app->navigator());
        FakeColorScheme desktop(Scheme::light);
        ThemeController theme(*qApp, desktop, c->settings.settings().theme());
        theme.follow(c->settings);
        c->app->openRoute("/settings");
        QWidget *settings = c->app->currentPage();
        auto *tile = settings->findChild<ClickableFrame *>("themeTile");
        QVERIFY(tile);
        QCOMPARE(settings->findChild<QLabel *>("themeSubtitle")->text(), "Как в системе");
        QTest::mouseClick(tile, Qt::LeftButton);
        ThemeDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = c->window.findChild<ThemeDialog *>()) && dialog->isVisible());
        ClickableFrame *darkRow = nullptr;
        for (ClickableFrame *row : dialog->findChildren<ClickableFrame *>("themeRow"))
            if (row->property("value") == "dark")
                darkRow = row;
        QVERIFY(darkRow);
        QTest::mouseClick(darkRow, Qt::LeftButton);
        QTRY_COMPARE(c->settings.settings().theme(), "dark");
        QTRY_VERIFY(VpnColors::isDark());
        QTRY_COMPARE(settings->findChild<QLabel *>("themeSubtitle")->text(), "Тёмная");
        await(c->settings.setTheme("system"));
        QVERIFY(!VpnColors::isDark());
    }
};

QTEST_MAIN(TestThemeSwitch)
#include "tst_ThemeSwitch.moc"
