#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QCoroTask>
#include <QIcon>
#include <QObject>
#include <QString>

#include "ui/services/TrayState.h"

class MainWindow;
class QAction;
class QMenu;
class QSystemTrayIcon;

// The icon in the notification area with its menu: the window back, the server list,
// connect or disconnect, the connection status line and exit; its icon (in colour when
// connected, grey when not, with an orange mark when the server or the network is out of
// reach) and tool tip tell the connection's state. One per process, created by the start-up and
// handed to the main navigator, which sets the callbacks. Runs on the event loop.
class TrayService : public QObject
{
    Q_OBJECT

public:
    explicit TrayService(MainWindow &window, QObject *parent = nullptr);
    ~TrayService() override;

    // Shows the icon with the menu for the disconnected state. Throws (after logging)
    // when the icon file is missing.
    void initialize();
    // Rebuilds the menu with the status line for `connected`. Never throws.
    void updateConnectionStatus(bool connected);
    // The icon, the tool tip and the menu for `state` (the status line included).
    void showState(const TrayState &state);
    const TrayState &state() const { return _state; }
    // Removes the icon. Never throws.
    void dispose();
    // A balloon or desktop notification from the icon, when it is shown. Announced by
    // notificationShown() either way.
    void showNotification(const QString &text);

    // Run by "Выход"; without it the window is destroyed directly.
    std::function<QCoro::Task<>()> onExit;
    // Run by "Список серверов..." after the window is shown.
    std::function<void()> onShowServers;
    // Run by "Подключить" / "Отключить", as the home screen's button.
    std::function<QCoro::Task<>()> onToggleConnection;

    void onTrayIconMouseDown();
    void onTrayIconRightMouseDown();
    QCoro::Task<> onTrayMenuItemClick(QString key);

    static QString _getIconPath();
    bool isInitialized() const { return _initialized; }
    QMenu *menu() const { return _menu.get(); }
    QSystemTrayIcon *icon() const { return _icon.get(); }

signals:
    void notificationShown(const QString &text);

private:
    void _updateMenu(bool connected);
    void _showLook();
    QIcon _iconFor(TrayState::Look look) const;
    void _showWindow();

    MainWindow &_window;
    std::unique_ptr<QSystemTrayIcon> _icon;
    std::unique_ptr<QMenu> _menu;
    QAction *_statusAction = nullptr;
    bool _initialized = false;
    bool _shownConnected = false; // the status line's state, once the menu exists
    TrayState _state;
    std::optional<TrayState::Look> _shownLook; // the icon's
    QAction *_toggleAction = nullptr;
};
