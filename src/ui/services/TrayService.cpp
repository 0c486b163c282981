/*
 * Shows the connection's state in the notification area and turns clicks on the icon and its menu
 * into calls to the window and the callbacks. initialize() sets up the icon, then the menu; from
 * then on showState() stores a state, and _showLook() draws the icon, the tool tip and the toggle
 * entry from it, while _updateMenu() keeps the status line. The menu can exist without an icon, so
 * the drawing code tests for the icon first. Menu clicks start detached coroutines, since
 * connecting and exiting are awaited.
 */
#include "ui/services/TrayService.h"

#include <stdexcept>

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QPainter>
#include <QSystemTrayIcon>

#include "ui/MainWindow.h"
#include "ui/theme/Looks.h"
#include "ui/theme/VpnColors.h"
#include "ui/utils/AssetPaths.h"
#include "utils/DetachedTask.h"
#include "utils/Logger.h"

namespace {
const char *const keyProperty = "trayKey";
}

TrayService::TrayService(MainWindow &window, QObject *parent)
    : QObject(parent)
    , _window(window)
{
}

// Defined here because deleting through std::unique_ptr needs the complete QMenu and
// QSystemTrayIcon, which the header only declares.
TrayService::~TrayService() = default;

QString TrayService::_getIconPath()
{
    return AssetPaths::resolve(QStringLiteral("assets/icons/tray_icon.ico"));
}

void TrayService::initialize()
{
    try {
        Logger::info(QStringLiteral("TrayService: Starting initialization..."));
        _icon = std::make_unique<QSystemTrayIcon>();
        connect(_icon.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger)
                onTrayIconMouseDown();
            else if (reason == QSystemTrayIcon::Context)
                onTrayIconRightMouseDown();
        });
        Logger::info(QStringLiteral("TrayService: Listener registered"));

        Logger::info(QStringLiteral("TrayService: Executable: ") + QCoreApplication::applicationFilePath());
        const QString iconPath = _getIconPath();
        Logger::info(QStringLiteral("TrayService: Icon path: ") + iconPath);
        Logger::info(QStringLiteral("TrayService: Using icon: ") + iconPath);
        const QIcon image(iconPath);
        // A QIcon made from a path that does not exist can still be non-null, because the file may
        // be read only when a pixmap is wanted; hence the separate test for the file.
        if (!QFileInfo(iconPath).isFile() || image.isNull())
            throw std::runtime_error("the tray icon cannot be read: " + iconPath.toStdString());
        _icon->setIcon(image);
        Logger::info(QStringLiteral("TrayService: Icon set successfully"));

        _icon->setToolTip(QStringLiteral("VPN Client"));
        Logger::info(QStringLiteral("TrayService: Tooltip set"));

        // Sets more than the menu: _showLook() runs inside it and replaces the plain tool tip
        // above, and on a first start the image too, so with the default state the icon appears in
        // grey.
        _updateMenu(false);
        _icon->show();
        _initialized = true;
        Logger::info(QStringLiteral("TrayService: Tray initialized"));
    } catch (const std::exception &e) {
        _icon.reset();
        Logger::error(QStringLiteral("TrayService: ERROR: ") + QString::fromUtf8(e.what()));
        // C++ keeps no stack trace with an exception; the line says so rather than invent one.
        Logger::error(QStringLiteral("Stack: (not available)"));
        throw;
    }
}

// Builds the menu on the first call and only changes texts afterwards. The status line comes from
// `connected`, but the toggle entry, the icon and the tool tip come from _state, so showState()
// stores the state before it gets here.
void TrayService::_updateMenu(bool connected)
{
    try {
        Logger::debug(QStringLiteral("TrayService: Создание меню (статус: %1)")
                          .arg(connected ? QStringLiteral("подключено") : QStringLiteral("отключено")));
        // The holder notifies every second while connected: the entries are built once
        // and the status line relabelled, so an open menu is not pulled from under the user.
        if (!_menu) {
            _menu = std::make_unique<QMenu>();
            // The menu owns each action made here. The key is captured by value and
            // onTrayMenuItemClick() takes its own copy, so the text outlives a suspended
            // coroutine's caller.
            const auto add = [this](const QString &key, const QString &label, bool enabled) {
                QAction *action = _menu->addAction(label);
                action->setProperty(keyProperty, key);
                action->setEnabled(enabled);
                connect(action, &QAction::triggered, this, [this, key] {
                    DetachedTask::start(onTrayMenuItemClick(key),
                                        QStringLiteral("TrayService: Ошибка обработки клика по меню"));
                });
                return action;
            };
            // The labels start empty because Looks::follow() below runs its callback at once and
            // fills them. _toggleAction must be assigned before that, as _showLook() writes the
            // toggle's text through it.
            add(QStringLiteral("show"), QString(), true);
            add(QStringLiteral("servers"), QString(), true);
            _toggleAction = add(QStringLiteral("toggle"), QString(), true);
            _menu->addSeparator();
            _statusAction = add(QStringLiteral("status"), QString(), false);
            _menu->addSeparator();
            add(QStringLiteral("exit"), QString(), true);
            // Its entries in the current language, again when it changes.
            Looks::follow(_menu.get(), [this] {
                for (QAction *action : _menu->actions()) {
                    const QString key = action->property(keyProperty).toString();
                    if (key == u"show")
                        action->setText(tr("Показать окно"));
                    else if (key == u"servers")
                        action->setText(tr("Список серверов..."));
                    else if (key == u"exit")
                        action->setText(tr("Выход"));
                    else if (key == u"status")
                        action->setText(_shownConnected ? tr("✓ Подключено") : tr("○ Отключено"));
                }
                _showLook();
            }, "words");
        }
        // On the first build the callback above has already written the status line from the old
        // _shownConnected, so the text is set again from the new value.
        _shownConnected = connected;
        _statusAction->setText(connected ? tr("✓ Подключено") : tr("○ Отключено"));
        _showLook();
        // There is no icon yet when showState() comes before initialize(); the menu is then
        // attached by the next call here that finds one.
        if (_icon && _icon->contextMenu() != _menu.get())
            _icon->setContextMenu(_menu.get());
        Logger::debug(QStringLiteral("TrayService: Контекстное меню установлено"));
    } catch (const std::exception &e) {
        Logger::error(QStringLiteral("TrayService: Ошибка установки меню"), e);
    }
}

// Going from connecting to checking turns connected() from false to true, so the status line is
// updated too; going from checking to connected leaves it true, and only the look is redrawn.
// _state is stored first because both ways read it.
void TrayService::showState(const TrayState &state)
{
    if (state == _state && _menu)
        return;
    _state = state;
    if (_menu && _shownConnected == state.connected())
        _showLook();
    else
        updateConnectionStatus(state.connected());
}

QIcon TrayService::_iconFor(TrayState::Look look) const
{
    const QImage base = QIcon(_getIconPath()).pixmap(64).toImage().convertToFormat(QImage::Format_ARGB32);
    if (look == TrayState::Look::connected)
        return QIcon(QPixmap::fromImage(base));
    QImage image = base;
    // Covers checking as well as the three unconnected looks: it is drawn grey although
    // TrayState::connected() is true for it.
    if (look != TrayState::Look::trouble) {
        // Not connected: the same mark in grey.
        for (int y = 0; y < image.height(); ++y) {
            auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                // Squeezes brightness into 40 to 231: black gives 0 + 40 = 40, white gives 255 * 3
                // / 4 + 40 = 191 + 40 = 231. The result fits a byte without clamping, and the kept
                // alpha preserves the icon's shape.
                const int grey = qGray(row[x]) * 3 / 4 + 40;
                row[x] = qRgba(grey, grey, grey, qAlpha(row[x]));
            }
        }
        return QIcon(QPixmap::fromImage(image));
    }
    // Connected, but the server or the network is out of reach: an orange mark on it.
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(VpnColors::onPrimary(), 4)); // a ring that parts the mark from the icon
    painter.setBrush(VpnColors::warning());
    // Fractions of the size put the mark in the lower right corner. For a 64-pixel image at a
    // pixel ratio of 1 it runs from 33.28 to 61.44, and half of the 4-pixel pen takes it to 63.44,
    // still inside the image.
    painter.drawEllipse(QRectF(image.width() * 0.52, image.height() * 0.52, image.width() * 0.44, image.height() * 0.44));
    painter.end();
    return QIcon(QPixmap::fromImage(image));
}

void TrayService::_showLook()
{
    QString told;
    switch (_state.look) {
    case TrayState::Look::connected:
        told = tr("Подключено: %1").arg(_state.server);
        break;
    case TrayState::Look::trouble:
        told = tr("Сервер недоступен: %1").arg(_state.server);
        break;
    case TrayState::Look::connecting:
        told = tr("Подключение...");
        break;
    case TrayState::Look::checking:
        told = tr("Проверка соединения: %1").arg(_state.server);
        break;
    case TrayState::Look::disconnecting:
        told = tr("Отключение...");
        break;
    case TrayState::Look::disconnected:
        told = tr("Отключено");
        break;
    }
    if (_icon) {
        _icon->setToolTip(QStringLiteral("VPN Client — ") + told);
        // Redrawing works on the icon's pixels, so it is done only for another look; a new server
        // name changes just the tool tip.
        if (_shownLook != _state.look || _icon->icon().isNull()) {
            _icon->setIcon(_iconFor(_state.look));
            _shownLook = _state.look;
        }
    }
    if (_toggleAction) {
        _toggleAction->setText(_state.connected() || _state.look == TrayState::Look::connecting ? tr("Отключить")
                                                                                                 : tr("Подключить"));
        // The callback is tested only when this runs, so one that is set later enables the entry
        // at the next redraw.
        _toggleAction->setEnabled(!_state.actionRunning && onToggleConnection != nullptr);
    }
}

// Compares with what the menu shows, not with _state, and leaves _state alone; a new icon or tool
// tip needs showState().
void TrayService::updateConnectionStatus(bool connected)
{
    // The holder notifies every second while connected: only a change is worth a line.
    if (_menu && _shownConnected == connected)
        return;
    try {
        Logger::debug(QStringLiteral("TrayService: Обновление статуса подключения: %1")
                          .arg(connected ? QStringLiteral("true") : QStringLiteral("false")));
        _updateMenu(connected);
        Logger::debug(QStringLiteral("TrayService: Меню трея обновлено"));
    } catch (const std::exception &e) {
        Logger::error(QStringLiteral("TrayService: Ошибка обновления меню"), e);
    }
}

void TrayService::onTrayIconMouseDown()
{
    Logger::info(QStringLiteral("TrayService: Левый клик по иконке трея - показываю окно"));
    _window.showAndFocus();
    Logger::info(QStringLiteral("TrayService: Окно показано"));
}

void TrayService::onTrayIconRightMouseDown()
{
    // The platform pops the context menu up itself.
    Logger::info(QStringLiteral("TrayService: Правый клик по иконке трея - показываю меню"));
}

// The key is taken by value because the caller's string may be gone when the coroutine resumes.
// Standard exceptions from the awaited callbacks end in the log here.
QCoro::Task<> TrayService::onTrayMenuItemClick(QString key)
{
    Logger::info(QStringLiteral("TrayService: Выбран пункт меню: ") + key);
    try {
        if (key == QLatin1String("show")) {
            Logger::info(QStringLiteral("TrayService: Показываю окно из меню"));
            _window.showAndFocus();
            Logger::info(QStringLiteral("TrayService: Окно показано успешно"));
        } else if (key == QLatin1String("servers")) {
            Logger::info(QStringLiteral("TrayService: Открываю список серверов из меню трея"));
            _window.showAndFocus();
            if (onShowServers)
                onShowServers();
        } else if (key == QLatin1String("toggle")) {
            if (onToggleConnection && !_state.actionRunning)
                co_await onToggleConnection();
        } else if (key == QLatin1String("exit")) {
            Logger::info(QStringLiteral("TrayService: Запрошен выход из приложения через меню трея"));
            if (onExit) {
                co_await onExit();
            } else {
                Logger::warning(QStringLiteral("TrayService: onExit callback не установлен, выполняю аварийный выход"));
                _window.setPreventClose(false);
                _window.destroyWindow();
            }
        } else {
            Logger::warning(QStringLiteral("TrayService: Неизвестный пункт меню: ") + key);
        }
    } catch (const std::exception &e) {
        Logger::error(QStringLiteral("TrayService: Ошибка обработки клика по меню"), e);
    }
}

// Clicks are cut off before the icon goes. The menu stays, since a tray icon does not own its
// context menu, and a second call finds no icon and skips those steps.
void TrayService::dispose()
{
    try {
        Logger::info(QStringLiteral("TrayService: Начинаю уничтожение трея..."));
        Logger::info(QStringLiteral("TrayService: Удаление listener..."));
        if (_icon)
            _icon->disconnect(this);
        Logger::info(QStringLiteral("TrayService: Уничтожение иконки трея..."));
        if (_icon)
            _icon->hide();
        _icon.reset();
        _initialized = false;
        Logger::info(QStringLiteral("TrayService: Трей уничтожен успешно"));
    } catch (const std::exception &e) {
        Logger::error(QStringLiteral("TrayService: Ошибка при уничтожении трея"), e);
    }
}

void TrayService::showNotification(const QString &text)
{
    if (_initialized && _icon && _icon->isVisible())
        _icon->showMessage(QStringLiteral("Vexlora"), text, QSystemTrayIcon::Information, 5000);
    else
        Logger::debug(QStringLiteral("Tray: no icon to notify from"));
    emit notificationShown(text);
}
