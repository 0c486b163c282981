/*
 * Checks the tray service against a real main window: menu, tool tip, icon, callbacks and log
 * lines. Each test makes the window before the tray that refers to it, calls initialize, then
 * drives the tray by entry keys or by a state and reads back what it shows. The asset directory is
 * shared by all tests, so the one that redirects it has to put it back. Log checks look for a line
 * anywhere in the log, not for its position.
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
// Flattens a menu into one comparable list: a separator becomes "---" and a disabled entry gets "
// (off)" after its text, so order, wording and enabled state are checked together.
QStringList labels(const QMenu *menu)
{
    QStringList result;
    for (const QAction *action : menu->actions())
        result << (action->isSeparator() ? QStringLiteral("---") : action->text() + (action->isEnabled() ? "" : " (off)"));
    return result;
}

// Looks an entry up by its "trayKey" property, because the visible text changes with the state.
// Returns null when no entry has the key.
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
    // The tray icon is read from the source tree, whose path the build supplies as a string
    // literal.
    void initTestCase() { AssetPaths::setBaseDir(QStringLiteral(VEXLORA_SOURCE_DIR)); }

    void menuShowsTheStatusLineOfEitherState()
    {
        MainWindow window;
        TrayService tray(window);
        tray.initialize();
        QVERIFY(tray.isInitialized());
        QCOMPARE(tray.icon()->toolTip(), "VPN Client — Отключено");
        QCOMPARE(tray.icon()->contextMenu(), tray.menu());
        // Without a navigator there is nothing to connect with: the entry is there, refused.
        QCOMPARE(labels(tray.menu()), (QStringList{"Показать окно", "Список серверов...", "Подключить (off)", "---",
                                                    "○ Отключено (off)", "---", "Выход"}));
        // Only the status line may change here. The connect entry stays disabled, since there is
        // still nothing for it to call.
        tray.updateConnectionStatus(true);
        QCOMPARE(labels(tray.menu()), (QStringList{"Показать окно", "Список серверов...", "Подключить (off)", "---",
                                                    "✓ Подключено (off)", "---", "Выход"}));
        tray.updateConnectionStatus(false);
        // Reads the action's bare text, so the " (off)" that labels() appends is absent.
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
        // The directory exists but holds no icon, so initialize has to throw instead of leaving a
        // tray without a picture.
        QVERIFY_THROWS_EXCEPTION(std::exception, tray.initialize());
        // Put back before the checks below, which leave the function when they fail; the later
        // tests need the real icon.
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
            // A failed QVERIFY leaves only this lambda. The counter is then not raised, so the
            // count compared after the click is wrong as well.
            QVERIFY(window.isVisible()); // the window first
            ++serversShown;
        };
        // The window has not been shown up to here, so it is the entry itself that must show it
        // before running the callback.
        await(tray.onTrayMenuItemClick("servers"));
        QCOMPARE(serversShown, 1);

        window.hide();
        tray.onTrayIconMouseDown();
        QVERIFY(window.isVisible());
        window.showMinimized();
        entry(tray.menu(), "show")->trigger();
        // Restoring from the minimised state may take a turn of the event loop, unlike the plain
        // show above, which is checked at once.
        QTRY_VERIFY(!window.isMinimized());

        bool exited = false;
        // The inner lambda is the coroutine and captures nothing: it takes the flag as a
        // parameter, which is copied into the coroutine's frame. A capture would live in the
        // lambda object instead, and that temporary is gone once the call expression ends.
        tray.onExit = [&exited]() -> QCoro::Task<> { return [](bool *flag) -> QCoro::Task<> { *flag = true; co_return; }(&exited); };
        await(tray.onTrayMenuItemClick("exit"));
        QVERIFY(exited);
        // With onExit set, leaving is the callback's business and the tray does not destroy the
        // window itself. The last test covers the case without a callback.
        QVERIFY(!window.isDestroyed());

        // An unknown key is only logged; the click still completes normally.
        await(tray.onTrayMenuItemClick("status-unknown"));
        QVERIFY(appLog().contains("[WARNING] TrayService: Неизвестный пункт меню: status-unknown"));
    }

    // The icon, the tool tip and the connect entry tell the state; the entry runs the
    // navigator's connect or disconnect and is refused while one runs.
    void stateIsToldByTheIconTheToolTipAndTheMenu()
    {
        MainWindow window;
        TrayService tray(window);
        int toggled = 0;
        tray.onToggleConnection = [&toggled]() -> QCoro::Task<> {
            return [](int *count) -> QCoro::Task<> { ++*count; co_return; }(&toggled);
        };
        tray.initialize();
        struct Told
        {
            TrayState state;
            QString toolTip;
            QString entry;
        };
        // A state is the look, the server's name and whether an action is running. The third value
        // disables the entry: connecting already offers "Отключить", but off. Trouble still offers
        // an enabled disconnect, because the tunnel can be taken down while its server is
        // unreachable.
        const QList<Told> table{
            {{TrayState::Look::disconnected, {}, false}, "VPN Client — Отключено", "Подключить"},
            {{TrayState::Look::connecting, {}, true}, "VPN Client — Подключение...", "Отключить (off)"},
            {{TrayState::Look::connected, "Амстердам", false}, "VPN Client — Подключено: Амстердам", "Отключить"},
            {{TrayState::Look::trouble, "Амстердам", false}, "VPN Client — Сервер недоступен: Амстердам", "Отключить"},
            {{TrayState::Look::disconnecting, "Амстердам", true}, "VPN Client — Отключение...", "Подключить (off)"},
        };
        for (const Told &told : table) {
            tray.showState(told.state);
            QCOMPARE(tray.icon()->toolTip(), told.toolTip);
            QAction *toggle = entry(tray.menu(), "toggle");
            QCOMPARE(toggle->text() + (toggle->isEnabled() ? "" : " (off)"), told.entry);
            QCOMPARE(entry(tray.menu(), "status")->text(), told.state.connected() ? "✓ Подключено" : "○ Отключено");
        }
        // Connected in colour, not connected in grey, trouble with its mark: three icons.
        const QImage connected = (tray.showState({TrayState::Look::connected, "A", false}), tray.icon()->icon().pixmap(64).toImage());
        // The comma operator sets the state first and then yields the picture, so each image can
        // be const and belongs to exactly the state named beside it.
        const QImage disconnected = (tray.showState({TrayState::Look::disconnected, {}, false}), tray.icon()->icon().pixmap(64).toImage());
        const QImage trouble = (tray.showState({TrayState::Look::trouble, "A", false}), tray.icon()->icon().pixmap(64).toImage());
        QVERIFY(connected != disconnected && connected != trouble && disconnected != trouble);
        // Samples the middle of the 64-pixel picture. Saturation runs from 0 to 255, so below 30
        // is close to grey, while the coloured icon must exceed 100 at its sample point near the
        // top.
        const QColor centre = disconnected.pixelColor(32, 32);
        QVERIFY(centre.saturation() < 30); // grey
        QVERIFY(connected.pixelColor(32, 10).saturation() > 100);

        tray.showState({TrayState::Look::connected, "A", false});
        await(tray.onTrayMenuItemClick("toggle"));
        QCOMPARE(toggled, 1);
        // Same look as before with only the running flag changed, so the flag alone must cause the
        // refusal.
        tray.showState({TrayState::Look::connected, "A", true});
        await(tray.onTrayMenuItemClick("toggle"));
        QCOMPARE(toggled, 1); // refused while an action runs
        tray.dispose();
    }

    void exitWithoutNavigatorDestroysTheWindow()
    {
        MainWindow window;
        window.show();
        // Closing is blocked on purpose: the emergency exit has to lift the block itself, which
        // the last preventClose check confirms.
        window.setPreventClose(true);
        TrayService tray(window);
        tray.initialize();
        // The spy counts only signals emitted after it is made, so it has to exist before the
        // click.
        QSignalSpy destroyed(&window, &MainWindow::destroyRequested);
        await(tray.onTrayMenuItemClick("exit"));
        QCOMPARE(destroyed.count(), 1);
        QVERIFY(!window.isVisible());
        QVERIFY(!window.preventClose());
        QVERIFY(appLog().contains("[WARNING] TrayService: onExit callback не установлен, выполняю аварийный выход"));
    }
};

// The tests create widgets and a tray icon, so they need the full application object that this
// macro sets up.
QTEST_MAIN(TestTrayService)
#include "tst_TrayService.moc"
