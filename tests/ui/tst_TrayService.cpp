/*
 * Checks the tray service against a real MainWindow: its menu in both connection states, a missing
 * icon, its entries, and exit with and without a callback. The menu is read through two helpers,
 * and entries are run by passing their key to the click handler or by triggering the action.
 * Outcomes are read from the window, the callbacks and the log. The asset folder is shared by the
 * whole process, so it is set before the first test and put back by the one that changes it.
 */
#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>

#include "support/AppLog.h"
#include "support/Await.h"
#include "ui/MainWindow.h"
#include "ui/services/TrayService.h"
#include "ui/utils/AssetPaths.h"

namespace {
// Flattens the menu into text so that order, separators and enabled state compare in one step: a
// disabled "○ Отключено" reads "○ Отключено (off)".
QStringList labels(const QMenu *menu)
{
    QStringList result;
    for (const QAction *action : menu->actions())
        result << (action->isSeparator() ? QStringLiteral("---") : action->text() + (action->isEnabled() ? "" : " (off)"));
    return result;
}

// Finds an action by its "trayKey" property, which does not depend on the label. Gives null if no
// action has that key.
QAction *entry(const QMenu *menu, const QString &key)
{
    for (QAction *action : menu->actions())
        if (action->property("trayKey").toString() == key)
            return action;
    return nullptr;
}
} // namespace

class TestTrayService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { AssetPaths::setBaseDir(QStringLiteral(VEXLORA_SOURCE_DIR)); }

    void menuShowsTheStatusLineOfEitherState()
    {
        MainWindow window;
        TrayService tray(window);
        tray.initialize();
        QVERIFY(tray.isInitialized());
        QCOMPARE(tray.icon()->toolTip(), "VPN Client");
        QCOMPARE(tray.icon()->contextMenu(), tray.menu());
        QCOMPARE(labels(tray.menu()), (QStringList{"Показать окно", "Список серверов...", "---", "○ Отключено (off)",
                                                    "---", "Выход"}));
        tray.updateConnectionStatus(true);
        QCOMPARE(labels(tray.menu()), (QStringList{"Показать окно", "Список серверов...", "---", "✓ Подключено (off)",
                                                    "---", "Выход"}));
        tray.updateConnectionStatus(false);
        // The entry is looked up again after the update, since a status change can build the menu
        // anew and leave an older action pointer invalid.
        QCOMPARE(entry(tray.menu(), "status")->text(), "○ Отключено");
        const QString log = appLog();
        QVERIFY(log.contains("[INFO] TrayService: Starting initialization..."));
        QVERIFY(log.contains("[INFO] TrayService: Icon set successfully"));
        QVERIFY(log.contains("[INFO] TrayService: Tray initialized"));
        QVERIFY(log.contains("[DEBUG] TrayService: Обновление статуса подключения: true"));
        QVERIFY(log.contains("[DEBUG] TrayService: Создание меню (статус: подключено)"));

        tray.dispose();
        QVERIFY(!tray.icon());
        QVERIFY(appLog().contains("[INFO] TrayService: Трей уничтожен успешно"));
    }

    void missingIconFailsInitialisation()
    {
        QTemporaryDir empty;
        AssetPaths::setBaseDir(empty.path());
        MainWindow window;
        TrayService tray(window);
        QVERIFY_THROWS_EXCEPTION(std::exception, tray.initialize());
        // Put back ahead of the next checks: a failing one returns from the function, and later
        // tests need the icon.
        AssetPaths::setBaseDir(QStringLiteral(VEXLORA_SOURCE_DIR));
        QVERIFY(!tray.isInitialized());
        QVERIFY(appLog().contains("[ERROR] TrayService: ERROR: the tray icon cannot be read: " + empty.path()));
    }

    void entriesShowTheWindowAndRunTheCallbacks()
    {
        MainWindow window;
        TrayService tray(window);
        tray.initialize();
        int serversShown = 0;
        tray.onShowServers = [&] {
            // A failure here returns from the lambda before the count goes up, so the comparison
            // after the click fails as well.
            QVERIFY(window.isVisible()); // the window first
            ++serversShown;
        };
        await(tray.onTrayMenuItemClick("servers"));
        QCOMPARE(serversShown, 1);

        window.hide();
        tray.onTrayIconMouseDown();
        QVERIFY(window.isVisible());
        window.showMinimized();
        entry(tray.menu(), "show")->trigger();
        QTRY_VERIFY(!window.isMinimized());

        bool exited = false;
        // The inner lambda captures nothing and takes the flag as a parameter, which is copied
        // into the coroutine frame. A capture would live in the lambda object, which may be gone
        // while the coroutine still runs.
        tray.onExit = [&exited]() -> QCoro::Task<> { return [](bool *flag) -> QCoro::Task<> { *flag = true; co_return; }(&exited); };
        await(tray.onTrayMenuItemClick("exit"));
        QVERIFY(exited);
        // With onExit set, ending the window is left to the callback.
        QVERIFY(!window.isDestroyed());

        await(tray.onTrayMenuItemClick("status-unknown"));
        QVERIFY(appLog().contains("[WARNING] TrayService: Неизвестный пункт меню: status-unknown"));
    }

    void exitWithoutNavigatorDestroysTheWindow()
    {
        MainWindow window;
        window.show();
        // Set so that the test can show the exit clearing it.
        window.setPreventClose(true);
        TrayService tray(window);
        tray.initialize();
        QSignalSpy destroyed(&window, &MainWindow::destroyRequested);
        // No onExit is set, so the service itself has to end the window. The spy is attached
        // beforehand to catch the signal, which must come exactly once.
        await(tray.onTrayMenuItemClick("exit"));
        QCOMPARE(destroyed.count(), 1);
        QVERIFY(!window.isVisible());
        QVERIFY(!window.preventClose());
        QVERIFY(appLog().contains("[WARNING] TrayService: onExit callback не установлен, выполняю аварийный выход"));
    }
};

QTEST_MAIN(TestTrayService)
#include "tst_TrayService.moc"
