/*
 * Drives the settings screen of a running client through its widgets and checks that clicks,
 * dialogs and accessible actions reach the stored settings, and that stored changes come back to
 * the screen. One environment is started before the first test and shared by the whole class,
 * while a test builds its own client from it, signed in with one server link. A test waits for the
 * navigator, takes the settings screen from it, acts on a child widget found by object name, then
 * compares the settings service, the storage, the notice bar or the dialog. Changes that arrive
 * through the event loop are polled with the QTRY macros; a plain check after one states that the
 * value must already be in place by then.
 */
#include <QAccessible>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "platform/linux/LinuxAutoStart.h"
#include "providers/AuthProvider.h"
#include "services/core/CoreRecord.h"
#include "services/SettingsService.h"
#include "support/AppFixture.h"
#include "support/AppLog.h"
#include "ui/MainNavigator.h"
#include "ui/screens/DnsDialog.h"
#include "ui/screens/LanguageDialog.h"
#include "ui/screens/KeyInputScreen.h"
#include "ui/screens/SettingsScreen.h"
#include "ui/screens/TrafficModeDialog.h"
#include "ui/screens/SplitTunnelingScreen.h"
#include "ui/widgets/ClickableFrame.h"
#include "ui/widgets/MessageDialog.h"
#include "ui/widgets/NoticeBar.h"
#include "ui/widgets/ToggleSwitch.h"
#include "utils/LogPaths.h"

using namespace std::chrono_literals;

class TestSettingsScreen : public QObject
{
    Q_OBJECT

    AppEnvironment env;

    // The settings screen is the navigator's tab with index 3. The cast gives null for a widget of
    // another type, so a change in the tab order has to be followed here and in the
    // setCurrentTab(3) calls.
    static SettingsScreen *tab(AppEnvironment::Client &c) { return qobject_cast<SettingsScreen *>(c.app->navigator()->tab(3)); }
    // The search by object name goes through nested children too, and the click lands on the
    // widget's centre. The name must exist under the given screen, since the result is used
    // without a check.
    static void click(QWidget *screen, const char *name) { QTest::mouseClick(screen->findChild<QWidget *>(name), Qt::LeftButton); }
    // Answers the open message dialog by button index, which is part of the button's object name:
    // answer(1) clicks "dialogButton1". In the dialogs used here 0 declines and 1 confirms.
    static void answer(int button)
    {
        QTRY_VERIFY(openDialog<MessageDialog>());
        QTest::mouseClick(openDialog<MessageDialog>()->findChild<QPushButton *>(QStringLiteral("dialogButton%1").arg(button)),
                          Qt::LeftButton);
        // Waiting until the dialog is gone keeps the next openDialog() call from finding the one
        // just answered.
        QTRY_VERIFY(!openDialog<MessageDialog>());
    }

private slots:
    // A failure here makes Qt Test skip the test functions, so none of them runs against an
    // environment that did not start.
    void initTestCase() { QVERIFY(env.start()); }

    void switchesStoreAndConfirm()
    {
        auto c = env.client(true, {env.link("A")});
        // The navigator is not assumed to exist as soon as the client is built; tab() dereferences
        // it, so this wait has to come first.
        QTRY_VERIFY(c->app->navigator());
        SettingsScreen *settings = tab(*c);
        auto *autoConnect = settings->findChild<ToggleSwitch *>("autoConnectSwitch");
        QVERIFY(!autoConnect->isChecked());
        QTest::mouseClick(autoConnect, Qt::LeftButton);
        QTRY_VERIFY(c->settings.settings().autoConnect());
        QTRY_COMPARE(c->app->notice()->text(), "Автоподключение включено");
        QTest::mouseClick(autoConnect, Qt::LeftButton);
        QTRY_COMPARE(c->app->notice()->text(), "Автоподключение выключено");
        // Not polled: once the notice announces the change, the setting must already hold the new
        // value.
        QVERIFY(!c->settings.settings().autoConnect());
        QVERIFY(appLog().contains("⚙️ Автоподключение: false"));

        auto *statistics = settings->findChild<ToggleSwitch *>("statisticsSwitch");
        QVERIFY(statistics->isChecked());
        QTest::mouseClick(statistics, Qt::LeftButton);
        QTRY_VERIFY(!c->settings.settings().showStatistics());

        // Notifications can be silenced (stored in the record's existing field).
        auto *notifications = settings->findChild<ToggleSwitch *>("notificationsSwitch");
        QVERIFY(notifications->isChecked());
        QCOMPARE(notifications->accessibleName(), "Уведомления");
        QTest::mouseClick(notifications, Qt::LeftButton);
        QTRY_VERIFY(!c->settings.settings().notifications());
        // Reads the account's storage as well as the settings service, so the new value must have
        // reached both by the time the service reports it.
        QVERIFY(!c->account.storage.getSettings().notifications());

        // Switching to a working server by itself: on by default, off by a click.
        auto *switchToWorking = settings->findChild<ToggleSwitch *>("switchToWorkingSwitch");
        QVERIFY(switchToWorking->isChecked());
        QCOMPARE(switchToWorking->accessibleName(), "Переключаться на рабочий сервер");
        QTest::mouseClick(switchToWorking, Qt::LeftButton, {}, switchToWorking->rect().center());
        QTRY_VERIFY(!c->settings.settings().switchToWorkingServer());

        // A change made elsewhere shows here too.
        await(c->settings.setAutoConnect(true));
        // The two clicks above left the switch off, so it can be on now only because the screen
        // followed the service's change.
        QTRY_VERIFY(autoConnect->isChecked());

        // The language tile offers each language in its own; cancelling stores nothing.
        QCOMPARE(settings->findChild<QLabel *>("languageSubtitle")->text(), "Русский");
        click(settings, "languageTile");
        QTRY_VERIFY(openDialog<LanguageDialog>());
        QStringList offered;
        for (ClickableFrame *row : openDialog<LanguageDialog>()->findChildren<ClickableFrame *>("languageRow"))
            offered << row->accessibleName();
        // The list comparison covers order as well as content, so adding or moving a language
        // means updating this line.
        QCOMPARE(offered, QStringList({"Русский", "English"}));
        QTest::mouseClick(openDialog<LanguageDialog>()->findChild<QPushButton *>("cancelButton"), Qt::LeftButton);
        QTRY_VERIFY(!openDialog<LanguageDialog>());
        QCOMPARE(c->settings.settings().language(), "ru");
        QTRY_COMPARE(settings->findChild<QLabel *>("versionValue")->text(), "1.0.0 (1)");
    }

    // Assistive technology's toggle action (no click) changes the stored setting too; the
    // switches show stored settings without writing them back.
    void accessibleToggleChangesTheSetting_data()
    {
        QTest::addColumn<QString>("name");
        // The data column is the switch's object name; the test function runs once per row, with a
        // new client each time.
        QTest::newRow("auto-connect") << "autoConnectSwitch";
        QTest::newRow("statistics") << "statisticsSwitch";
        QTest::newRow("notifications") << "notificationsSwitch";
    }
    void accessibleToggleChangesTheSetting()
    {
        QFETCH(QString, name);
        // Maps the switch name to the setting behind it. A name other than the first two falls
        // through to notifications(), so a new data row needs its own branch here.
        const auto stored = [&](const AppSettings &s) {
            return name == "autoConnectSwitch" ? s.autoConnect() : name == "statisticsSwitch" ? s.showStatistics()
                                                                                                 : s.notifications();
        };
        auto c = env.client(true, {env.link("A")});
        QTRY_VERIFY(c->app->navigator());
        auto *toggle = tab(*c)->findChild<ToggleSwitch *>(name);
        // Expectations are relative to the starting state, so one body serves switches with
        // different defaults: auto-connect starts off and must become true, statistics starts on
        // and must become false.
        const bool before = toggle->isChecked();
        QCOMPARE(stored(c->settings.settings()), before);
        // Qt's accessibility cache owns the returned interface, so it is not deleted here.
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(toggle);
        QVERIFY(accessible->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
        accessible->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QTRY_COMPARE(stored(c->settings.settings()), !before);
        QCOMPARE(stored(c->account.storage.getSettings()), !before);
        // After the stored value has changed, the widget and its accessible state have to agree
        // with it at once, without further polling.
        QCOMPARE(toggle->isChecked(), !before);
        // The checked state is an integer bit-field, hence the comparison with a bool inside
        // QVERIFY.
        QVERIFY(accessible->state().checked == !before);
    }

    // The start-at-login switch writes and removes the real autostart entry, and shows what
    // the desktop has rather than a copy.
    void startAtLoginSwitchFollowsTheEntry()
    {
        QTemporaryDir config;
        // The temporary folder keeps the test away from the user's own autostart entries. Its
        // "autostart" subfolder does not exist yet, so enabling has to create it along with the
        // file.
        const QString entry = config.filePath("autostart/vexlora.desktop");
        // Declared before the client because the client's settings receive a pointer to it; locals
        // are destroyed in reverse order, so it outlives the client.
        LinuxAutoStart autoStart(entry, QStringLiteral("/usr/bin/vexlora"));
        auto c = env.client(true, {env.link("A")}, [&autoStart](AppEnvironment::Client &c) { c.settings.setAutoStart(&autoStart); });
        QTRY_VERIFY(c->app->navigator());
        SettingsScreen *settings = tab(*c);
        c->app->navigator()->setCurrentTab(3);
        auto *toggle = settings->findChild<ToggleSwitch *>("startAtLoginSwitch");
        QVERIFY(toggle);
        QVERIFY(!toggle->isChecked());
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(toggle);
        QCOMPARE(accessible->text(QAccessible::Name), "Запускать при входе в систему");

        QTest::mouseClick(toggle, Qt::LeftButton);
        // Checked without polling: the entry must be on disk when the click returns, and gone
        // again when the accessible action below returns.
        QVERIFY(QFile::exists(entry));
        QTRY_COMPARE(c->app->notice()->text(), "Запуск при входе в систему включён");
        accessible->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QVERIFY(!QFile::exists(entry));
        QVERIFY(!toggle->isChecked());

        // Written outside the client: the screen shows it when it is shown again.
        QVERIFY(autoStart.setEnabled(true));
        // The switch is off at this point while the entry exists. Leaving the tab and coming back
        // shows the screen again, which is when it has to read the entry anew.
        c->app->navigator()->setCurrentTab(0);
        c->app->navigator()->setCurrentTab(3);
        QTRY_VERIFY(toggle->isChecked());
        QVERIFY(autoStart.setEnabled(false));
    }

    void dnsDialogChoosesAServer()
    {
        auto c = env.client(true, {env.link("A")});
        QTRY_VERIFY(c->app->navigator());
        SettingsScreen *settings = tab(*c);
        // Compared with the dialog's own text helper rather than a literal, so this check does not
        // depend on which server is the default.
        QCOMPARE(settings->findChild<QLabel *>("dnsSubtitle")->text(), DnsDialog::tileText(c->settings.settings().dnsServer()));
        click(settings, "dnsTile");
        QTRY_VERIFY(openDialog<DnsDialog>());
        DnsDialog *dialog = openDialog<DnsDialog>();
        QStringList rowsShown;
        ClickableFrame *marked = nullptr;
        ClickableFrame *quad9 = nullptr;
        for (ClickableFrame *row : dialog->findChildren<ClickableFrame *>("dnsRow")) {
            rowsShown << row->accessibleName();
            // Rows carry their state as dynamic properties: "value" is the server address and
            // "marked" tells whether it is the current choice. A property that is not set reads as
            // false or an empty string.
            if (row->property("marked").toBool())
                marked = row;
            if (row->property("value").toString() == "9.9.9.9")
                quad9 = row;
        }
        // The extra parentheses keep the commas inside the braces from being taken as separators
        // between the macro's arguments.
        QCOMPARE(rowsShown, (QStringList{"Cloudflare (1.1.1.1)", "Google (8.8.8.8)", "Quad9 (9.9.9.9)", "OpenDNS (208.67.222.222)"}));
        // The default server must be one of the four rows, otherwise no row would be marked and
        // there would be nothing to click next.
        QVERIFY(marked);
        QTest::mouseClick(marked, Qt::LeftButton); // the current one: nothing
        QVERIFY(dialog->isVisible());
        QTest::mouseClick(quad9, Qt::LeftButton);
        QTRY_COMPARE(c->settings.settings().dnsServer(), "9.9.9.9");
        QTRY_COMPARE(c->app->notice()->text(), "DNS сервер изменен на 9.9.9.9 (Quad9)");
        QTRY_COMPARE(settings->findChild<QLabel *>("dnsSubtitle")->text(), "9.9.9.9 (Quad9)");

        click(settings, "dnsTile");
        QTRY_VERIFY(openDialog<DnsDialog>());
        QTest::mouseClick(openDialog<DnsDialog>()->findChild<QPushButton *>("cancelButton"), Qt::LeftButton);
        QTRY_VERIFY(!openDialog<DnsDialog>());
        QCOMPARE(c->settings.settings().dnsServer(), "9.9.9.9");

        // An unknown stored value is shown as it is, and no row is marked.
        await(c->settings.setDnsServer("10.0.0.53"));
        QTRY_COMPARE(settings->findChild<QLabel *>("dnsSubtitle")->text(), "10.0.0.53");
        // Built directly without being opened: the rows and their marks already have to follow
        // from the address passed to the constructor.
        DnsDialog unknown("10.0.0.53");
        for (ClickableFrame *row : unknown.findChildren<ClickableFrame *>("dnsRow"))
            QVERIFY(!row->property("marked").toBool());
    }

    void linksOpenTheWebsitesPages()
    {
        auto c = env.client(true, {env.link("A")});
        QTRY_VERIFY(c->app->navigator());
        SettingsScreen *settings = tab(*c);
        click(settings, "websiteTile");
        click(settings, "privacyTile");
        click(settings, "offerTile");
        // The client records the addresses it is asked to open, in order, so index 0 is the
        // website, 1 the privacy page and 2 the offer.
        QCOMPARE(c->opened.size(), 3);
        QCOMPARE(c->opened[1].path(), "/privacy-policy");
        QCOMPARE(c->opened[2].path(), "/public-offer");
        QVERIFY(c->opened[0].scheme() == "https" || c->opened[0].scheme() == "http");
        // openUrl() reports a refusal by returning false. The count checked afterwards is still 3,
        // so neither the file nor the script address was passed on.
        QVERIFY(!c->app->openUrl(QUrl("file:///etc/passwd")));
        QVERIFY(!c->app->openUrl(QUrl("javascript:alert(1)")));
        QCOMPARE(c->opened.size(), 3);
        // Unlike the three links, this tile leads to a page inside the client, so the current page
        // is checked instead of the recorded addresses.
        click(settings, "splitTunnelingTile");
        QTRY_VERIFY(qobject_cast<SplitTunnelingScreen *>(c->app->currentPage()));
    }

    void clearCacheRemovesOnlyLeftoverCoreFolders()
    {
        auto c = env.client(true, {env.link("A")});
        QTRY_VERIFY(c->app->navigator());
        const QString leftover = QDir::temp().filePath("xray_leftover_test");
        // The nested folder makes the leftover non-empty, so clearing has to remove it with its
        // contents.
        QVERIFY(QDir().mkpath(leftover + "/inner"));
        const QString settingsFile = c->account.files.path();
        click(tab(*c), "clearCacheButton");
        QTRY_VERIFY(openDialog<MessageDialog>());
        QCOMPARE(openDialog<MessageDialog>()->windowTitle(), "Очистить кэш?");
        answer(0); // "Отмена"
        // Declining must leave the folder in place; the same button is then clicked again and
        // confirmed.
        QVERIFY(QDir(leftover).exists());
        click(tab(*c), "clearCacheButton");
        answer(1); // "Очистить"
        QTRY_COMPARE(c->app->notice()->text(), "Кэш очищен");
        QVERIFY(!QDir(leftover).exists());
        // Clearing must spare the settings file, the log and the signed-in session.
        QVERIFY(QFile::exists(settingsFile));
        QVERIFY(QFile::exists(LogPaths::getAppLogFile()));
        QVERIFY(c->session->auth().isAuthenticated());

        // The folder of a running core stays.
        QTRY_VERIFY(c->session->servers().selectedServer());
        // connect() takes a server, so the selection is awaited first. A successful connection
        // gives a running core, whose folder the next lines look up.
        QVERIFY(await(c->session->connection().connect(*c->session->servers().selectedServer())));
        // The running core's configuration folder is taken from the record file in the
        // environment's work folder, not guessed from a name pattern.
        const QString inUse = CoreRecord(env.work.filePath("record/core.json")).read()->configFolder;
        QVERIFY(QDir(inUse).exists());
        QVERIFY(QDir().mkpath(leftover));
        // clearCache() returns the number of folders removed: 1 is the leftover made again just
        // above, and the running core's folder is neither counted nor deleted.
        QCOMPARE(c->session->connection().clearCache(), 1);
        QVERIFY(QDir(inUse).exists());
        QVERIFY(!QDir(leftover).exists());
    }

    void exportRevealsTheLogFile()
    {
        auto c = env.client(true, {env.link("A")});
        QTRY_VERIFY(c->app->navigator());
        Logger::info("a line so that the log exists");
        click(tab(*c), "exportLogsButton");
        // The environment's file handler records the paths it is asked to reveal; comparing the
        // whole list also proves that a single request was made.
        QTRY_COMPARE(c->files.revealed, QStringList{LogPaths::getAppLogFile()});
        QTRY_COMPARE(c->app->notice()->text(), "Папка с логами открыта");
        QCOMPARE(c->app->notice()->detail(), LogPaths::getAppLogFile());
        QVERIFY(appLog().contains("✅ Логи экспортированы: " + LogPaths::getAppLogFile()));
    }

    void signOutLeavesOnlyTheKeyScreen()
    {
        auto c = env.client(true, {env.link("A")});
        QTRY_VERIFY(c->app->navigator());
        // From the settings page opened over the home screen.
        c->app->openRoute("/settings");
        auto *page = qobject_cast<SettingsScreen *>(c->app->currentPage());
        click(page, "signOutButton");
        QTRY_VERIFY(openDialog<MessageDialog>());
        QCOMPARE(openDialog<MessageDialog>()->windowTitle(), "Выйти из аккаунта?");
        QTest::keyClick(openDialog<MessageDialog>(), Qt::Key_Escape); // no answer: nothing
        QTRY_VERIFY(!openDialog<MessageDialog>());
        // Closing the dialog with Escape has to count as declining, so the session is still signed
        // in before the second attempt.
        QVERIFY(c->session->auth().isAuthenticated());
        click(page, "signOutButton");
        answer(1);
        QTRY_VERIFY(qobject_cast<KeyInputScreen *>(c->app->currentPage()));
        // The first key screen found under the application object must be the page being shown, so
        // no other one turns up ahead of it.
        QCOMPARE(c->app->currentPage(), c->app->findChild<KeyInputScreen *>());
        QVERIFY(!c->session->auth().isAuthenticated());
        // Signing out has to clear the stored identifier too, not just the session's state in
        // memory.
        QVERIFY(!await(c->account.storage.getShortUuid()));
    }

    // Where the system has the helper, "VPN настройки" offers the connection's mode, the
    // kill switch with its "Всегда" (shown once the switch is on) and LAN access; where it
    // has none, neither tile.
    void protectionTilesOnlyWhereTheHelperIs()
    {
        {
            // The inner block destroys this client before the one with the helper is built.
            auto c = env.client(true, {env.link("A")});
            QTRY_VERIFY(c->app->navigator());
            QVERIFY(!tab(*c)->findChild<QWidget *>("trafficModeTile"));
            QVERIFY(!tab(*c)->findChild<QWidget *>("blockWithoutVpnTile"));
        }
        env.withProtection = true;
        auto c = env.client(true, {env.link("A")});
        // Reset as soon as the client is built and before any check that could leave the function
        // early, because the environment is shared and later clients would otherwise get the
        // helper too.
        env.withProtection = false;
        QTRY_VERIFY(c->app->navigator());
        c->app->navigator()->setCurrentTab(3);
        SettingsScreen *settings = tab(*c);
        auto *always = settings->findChild<QWidget *>("blockAlwaysTile");
        // isVisibleTo() asks whether the tile would be visible if the settings screen were, so the
        // answer reflects the tile's own hidden state and not that of the window.
        QVERIFY(always && !always->isVisibleTo(settings));
        auto *block = settings->findChild<ToggleSwitch *>("blockWithoutVpnSwitch");
        QCOMPARE(block->accessibleName(), "Блокировать интернет без VPN");
        QVERIFY(!block->isChecked());
        QTest::mouseClick(block, Qt::LeftButton, {}, block->rect().center());
        QTRY_VERIFY(c->settings.settings().blockWithoutVpn());
        // The dependent tile appears once the kill switch is on; it existed before, merely hidden.
        QTRY_VERIFY(always->isVisibleTo(settings));
        auto *lan = settings->findChild<ToggleSwitch *>("lanAccessSwitch");
        QVERIFY(lan->isChecked());
        QTest::mouseClick(lan, Qt::LeftButton, {}, lan->rect().center());
        QTRY_VERIFY(!c->settings.settings().lanAccess());

        QCOMPARE(settings->findChild<QLabel *>("trafficModeSubtitle")->text(), "Системный прокси");
        auto *mode = settings->findChild<QWidget *>("trafficModeTile");
        QTest::mouseClick(mode, Qt::LeftButton, {}, mode->rect().center());
        QTRY_VERIFY(openDialog<TrafficModeDialog>());
        QWidget *whole = nullptr;
        for (ClickableFrame *row : openDialog<TrafficModeDialog>()->findChildren<ClickableFrame *>("trafficModeRow")) {
            if (row->accessibleName() == "Весь трафик системы")
                whole = row;
        }
        // Stays null when no row has that name, which stops the test here instead of clicking on
        // nothing.
        QVERIFY(whole);
        QTest::mouseClick(whole, Qt::LeftButton, {}, whole->rect().center());
        // The chosen mode is stored as a flag: the system proxy corresponds to false, the whole
        // system's traffic to true.
        QTRY_VERIFY(c->settings.settings().wholeSystem());
        QTRY_COMPARE(settings->findChild<QLabel *>("trafficModeSubtitle")->text(), "Весь трафик системы");
    }
};

// Generates main(), which creates the application object and runs the private slots in the order
// they are declared. The moc output is included below because the Q_OBJECT class is defined in
// this source file and not in a header.
QTEST_MAIN(TestSettingsScreen)
#include "tst_SettingsScreen.moc"
