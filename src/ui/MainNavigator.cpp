#include "ui/MainNavigator.h"

#include <QButtonGroup>
#include <QCoroTimer>
#include <QHBoxLayout>
#include <QStackedWidget>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "providers/AuthProvider.h"
#include "providers/ServerProvider.h"
#include "providers/VpnProvider.h"
#include "services/SettingsService.h"
#include "ui/ExitDialog.h"
#include "ui/MainWindow.h"
#include "ui/MyApp.h"
#include "ui/ScreenBuilder.h"
#include "ui/screens/HomeScreen.h"
#include "ui/screens/ServersScreen.h"
#include "ui/screens/SettingsScreen.h"
#include "ui/screens/StatusScreen.h"
#include "ui/services/TrayService.h"
#include "ui/theme/VpnColors.h"
#include "ui/utils/SvgIcons.h"
#include "utils/DetachedTask.h"
#include "utils/Logger.h"

const QStringList MainNavigator::tabLabels = {QStringLiteral("Главная"), QStringLiteral("Серверы"),
                                              QStringLiteral("Статус"), QStringLiteral("Настройки")};

namespace {
const QStringList tabIcons = {SvgIcons::home, SvgIcons::server, SvgIcons::info, SvgIcons::settings};
const QStringList tabNames = {QStringLiteral("home"), QStringLiteral("servers"), QStringLiteral("status"),
                              QStringLiteral("settings")};
} // namespace

MainNavigator::MainNavigator(MyApp &app, QWidget *parent)
    : QWidget(parent)
    , _app(app)
    , _context(app.contextFor(this))
    , _stack(new QStackedWidget)
{
    setObjectName(QStringLiteral("mainNavigator"));
    _stack->addWidget(ScreenBuilder::build(QStringLiteral("home"), [this] { return new HomeScreen(_app, _context); }));
    _stack->addWidget(ScreenBuilder::build(QStringLiteral("servers"), [this] { return new ServersScreen(_app, _context); }));
    _stack->addWidget(ScreenBuilder::build(QStringLiteral("status"), [this] { return new StatusScreen(_app, _context); }));
    _stack->addWidget(ScreenBuilder::build(QStringLiteral("settings"), [this] { return new SettingsScreen(_app, _context); }));

    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("bottomBar"));
    bar->setProperty("appBar", true);
    bar->setAttribute(Qt::WA_StyledBackground);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(8, 6, 8, 6);
    barLayout->setSpacing(0);
    for (int index = 0; index < tabLabels.size(); ++index) {
        auto *button = new QToolButton;
        button->setObjectName(QStringLiteral("tab-") + tabNames[index]);
        button->setText(tabLabels[index]);
        button->setAccessibleName(tabLabels[index]);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setCheckable(true);
        button->setAutoRaise(true);
        button->setIconSize(QSize(24, 24));
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        button->setCursor(Qt::PointingHandCursor);
        // Toggled, not clicked: assistive technology toggles the button without a click.
        connect(button, &QToolButton::toggled, this, [this, index, button](bool on) {
            if (on && index != _currentTab)
                setCurrentTab(index);
            else if (!on && index == _currentTab)
                button->setChecked(true); // the current tab stays chosen
        });
        barLayout->addWidget(button);
        _buttons.append(button);
    }
    auto *divider = new QFrame;
    divider->setProperty("divider", true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(_stack, 1);
    layout->addWidget(divider);
    layout->addWidget(bar);
    setCurrentTab(0);
}

MainNavigator::~MainNavigator()
{
    // Tray clicks no longer reach this navigator.
    _app.tray().onExit = nullptr;
    _app.tray().onShowServers = nullptr;
}

void MainNavigator::setCurrentTab(int index)
{
    if (index < 0 || index >= _stack->count())
        return;
    _currentTab = index;
    _stack->setCurrentIndex(index);
    refreshButtons();
}

QWidget *MainNavigator::tab(int index) const
{
    return _stack->widget(index);
}

void MainNavigator::refreshButtons()
{
    for (int index = 0; index < _buttons.size(); ++index) {
        const bool selected = index == _currentTab;
        _buttons[index]->setChecked(selected);
        _buttons[index]->setIcon(SvgIcons::qicon(tabIcons[index], selected ? VpnColors::primary : VpnColors::textSecondary, 24));
        _buttons[index]->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; font-size: 12px; "
                                                      "font-weight: %1; color: %2; padding: 4px; }")
                                           .arg(selected ? 600 : 500)
                                           .arg((selected ? VpnColors::primary : VpnColors::textSecondary).name()));
    }
}

bool MainNavigator::isShownInApp() const
{
    return _app.isPageShown(this);
}

void MainNavigator::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (_started)
        return;
    _started = true;
    _app.window().setPreventClose(true);
    DetachedTask::start(_startDesktopFeatures(QPointer(this), &_app), QStringLiteral("[Tray] Ошибка запуска"));
    // After the first frame has been drawn.
    QTimer::singleShot(0, this, [this] {
        DetachedTask::start(_afterFirstFrame(QPointer(this), &_app), QStringLiteral("[App] Ошибка запуска навигатора"));
    });
}

QCoro::Task<> MainNavigator::_startDesktopFeatures(QPointer<MainNavigator> self, MyApp *app)
{
    co_await QCoro::sleepFor(app->options().trayDelay);
    if (!self)
        co_return;
    TrayService &tray = app->tray();
    try {
        Logger::info(QStringLiteral("[Tray] Initializing..."));
        tray.initialize();
        Logger::info(QStringLiteral("[Tray] Initialized"));
        self->_trayReady = true;
    } catch (const std::exception &) {
        // Logged by the tray. The close handler is registered all the same: without it a
        // window whose closing is prevented could not be closed at all.
    }
    tray.onExit = [self, app]() -> QCoro::Task<> {
        Logger::info(QStringLiteral("[Tray] Exit requested from menu"));
        return _handleExit(self, app);
    };
    tray.onShowServers = [self] {
        if (self && self->isShownInApp())
            self->setCurrentTab(1);
    };
    VpnProvider &vpn = app->vpnProvider();
    connect(&vpn, &VpnProvider::changed, self.data(), [app] {
        app->tray().updateConnectionStatus(app->vpnProvider().status() == VpnStatus::connected);
    });
    self->registerCloseHandler();
}

void MainNavigator::registerCloseHandler()
{
    _closeHandlerRegistered = true;
    connect(&_app.window(), &MainWindow::closeRequested, this, [this] {
        DetachedTask::start(_onCloseRequested(QPointer(this), &_app), QStringLiteral("[App] Ошибка закрытия окна"));
    });
}

QCoro::Task<> MainNavigator::_onCloseRequested(QPointer<MainNavigator> self, MyApp *app)
{
    if (!self || !self->isShownInApp()) {
        app->window().setPreventClose(false);
        app->window().destroyWindow();
        co_return;
    }
    if (self->_closing)
        co_return;
    if (!app->authProvider().isAuthenticated()) {
        co_await _handleExit(self, app);
        co_return;
    }
    self->_closing = true;
    app->window().showAndFocus();
    const ExitDialog::Answer answer = co_await ExitDialog::ask(&app->window());
    if (self)
        self->_closing = false;
    if (answer == ExitDialog::Answer::exit) {
        co_await _handleExit(self, app);
        co_return;
    }
    // Without a tray to come back from, minimise to the taskbar instead of hiding.
    if (app->tray().isInitialized() && QSystemTrayIcon::isSystemTrayAvailable())
        app->window().hide();
    else
        app->window().showMinimized();
}

QCoro::Task<> MainNavigator::_handleExit(QPointer<MainNavigator> navigator, MyApp *app)
{
    Logger::info(QStringLiteral("[App] Выход из приложения..."));
    if (!navigator || !navigator->isShownInApp()) {
        Logger::info(QStringLiteral("[App] _handleExit вызван при !mounted, выполняю принудительный выход"));
    } else {
        try {
            VpnProvider &vpn = app->vpnProvider();
            if (vpn.status() == VpnStatus::connected) {
                co_await vpn.disconnect();
                co_await QCoro::sleepFor(app->options().exitPause);
            }
        } catch (const std::exception &e) {
            Logger::error(QStringLiteral("[App] Ошибка при выходе"), e);
        }
    }
    app->tray().dispose();
    app->window().setPreventClose(false);
    // Anything still running (a connect under way) is stopped on the way out of the
    // process, before the user's proxy settings are put back.
    app->window().destroyWindow();
}

QCoro::Task<> MainNavigator::_afterFirstFrame(QPointer<MainNavigator> self, MyApp *app)
{
    if (!self || !self->isShownInApp())
        co_return;
    ServerProvider &servers = app->serverProvider();
    VpnProvider &vpn = app->vpnProvider();
    SettingsService &settings = app->settings();
    AuthProvider &auth = app->authProvider();
    co_await auth.startMonitoringIfAuthenticated(self->_context);
    co_await servers.refreshServers();
    const AppSettings current = settings.settings();
    if (!current.autoConnect() || !current.lastConnectedServerId())
        co_return;
    for (const ServerModel &server : servers.servers()) {
        if (server.id() != *current.lastConnectedServerId())
            continue;
        Logger::info(QStringLiteral("🔄 Автоподключение к серверу: ") + server.region());
        co_await QCoro::sleepFor(app->options().autoConnectDelay);
        DetachedTask::start([](VpnProvider *holder, ServerModel chosen) -> QCoro::Task<> {
            co_await holder->connect(std::move(chosen));
        }(&vpn, server), QStringLiteral("Автоподключение"));
        co_return;
    }
}
