#include "ui/MainNavigator.h"

#include <QCoroTimer>
#include <QHBoxLayout>
#include <QStackedWidget>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QVBoxLayout>

#include "providers/AuthProvider.h"
#include "providers/ServerProvider.h"
#include "providers/Session.h"
#include "providers/TunnelHealth.h"
#include "providers/VpnProvider.h"
#include "ui/ExitDialog.h"
#include "ui/MainWindow.h"
#include "ui/Pages.h"
#include "ui/ScreenBuilder.h"
#include "ui/screens/HomeScreen.h"
#include "ui/screens/ServersScreen.h"
#include "ui/screens/SettingsScreen.h"
#include "ui/screens/StatusScreen.h"
#include "ui/services/TrayService.h"
#include "ui/theme/Looks.h"
#include "ui/theme/VpnColors.h"
#include "ui/theme/VpnSpacing.h"
#include "ui/utils/SvgIcons.h"
#include "ui/widgets/BottomTabBar.h"
#include "utils/DetachedTask.h"
#include "utils/Logger.h"

namespace {
const char *const tabLabels[] = {QT_TRANSLATE_NOOP("MainNavigator", "Главная"), QT_TRANSLATE_NOOP("MainNavigator", "Серверы"),
                                 QT_TRANSLATE_NOOP("MainNavigator", "Статус"), QT_TRANSLATE_NOOP("MainNavigator", "Настройки")};
const QStringList tabIcons = {SvgIcons::home, SvgIcons::server, SvgIcons::info, SvgIcons::settings};
const QStringList tabNames = {QStringLiteral("home"), QStringLiteral("servers"), QStringLiteral("status"),
                              QStringLiteral("settings")};
} // namespace

QString MainNavigator::tabLabel(int index)
{
    return tr(tabLabels[index]);
}

MainNavigator::MainNavigator(Session &session, FileManager *fileManager, Pages &pages, MainWindow &window,
                             TrayService &tray, Options options, QWidget *parent)
    : QWidget(parent)
    , _session(session)
    , _pages(pages)
    , _window(window)
    , _tray(tray)
    , _options(options)
    , _stack(new QStackedWidget)
{
    setObjectName(QStringLiteral("mainNavigator"));
    // The navigator, session and pages outlive every tab.
    _tabFactories = {
        [this] {
            auto *home = new HomeScreen(_session.connection(), _session.servers(), _session.settings(), _session.keeper(),
                                        _session.auth(), _session.address(), _pages);
            home->attachProtection(_session.protection());
            return home;
        },
        [this] { return new ServersScreen(_session.servers(), _session.connection(), _session.auth(), _pages); },
        [this] {
            return new StatusScreen(_session.auth(), _session.connection(), _session.servers(), _session.health(),
                                    _session.address());
        },
        [this, fileManager] {
            return new SettingsScreen(_session.auth(), _session.connection(), _session.settings(), fileManager, _session.protection(), _pages);
        },
    };
    for (int index = 0; index < _tabFactories.size(); ++index) {
        _stack->addWidget(new QWidget); // the place of a tab not built yet
        _tabs.append(nullptr);
    }

    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("bottomBar"));
    bar->setProperty("appBar", true);
    bar->setAttribute(Qt::WA_StyledBackground);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(VpnSpacing::sm, VpnSpacing::tight, VpnSpacing::sm, VpnSpacing::tight);
    barLayout->setSpacing(0);
    _tabBar = new BottomTabBar;
    _tabBar->setObjectName(QStringLiteral("tabBar"));
    for (int index = 0; index < int(std::size(tabLabels)); ++index)
        _tabBar->addPage(tabIcons[index], tabLabel(index));
    Looks::follow(_tabBar, [tabBar = _tabBar] {
        tabBar->setAccessibleName(tr("Разделы"));
        for (int index = 0; index < tabBar->count(); ++index)
            tabBar->setTabText(index, tabLabel(index));
    }, "words");
    // However the tab changes: a click, the arrow keys, assistive technology.
    connect(_tabBar, &QTabBar::currentChanged, this, &MainNavigator::setCurrentTab);
    barLayout->addWidget(_tabBar);
    auto *divider = new QFrame;
    divider->setProperty("divider", true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(_stack, 1);
    layout->addWidget(divider);
    layout->addWidget(bar);
    setCurrentTab(0);
    // A window kept hidden (a start to the tray) shows nothing, so nothing is shown: the tray
    // and the signed-in period start all the same.
    QTimer::singleShot(0, this, [this] {
        if (!_window.isVisible())
            startOnce();
    });
}

MainNavigator::~MainNavigator()
{
    // Tray clicks no longer reach this navigator.
    _tray.onExit = nullptr;
    _tray.onShowServers = nullptr;
}

void MainNavigator::setCurrentTab(int index)
{
    if (index < 0 || index >= _stack->count())
        return;
    _currentTab = index;
    _stack->setCurrentWidget(tab(index));
    _tabBar->setCurrentIndex(index);
}

QWidget *MainNavigator::tab(int index)
{
    if (index < 0 || index >= _tabs.size())
        return nullptr;
    if (!_tabs[index]) {
        QWidget *placeholder = _stack->widget(index);
        QWidget *built = ScreenBuilder::build(tabNames[index], _tabFactories[index]);
        _stack->insertWidget(index, built);
        _stack->removeWidget(placeholder);
        delete placeholder;
        _tabs[index] = built;
    }
    return _tabs[index];
}

bool MainNavigator::isShownInApp() const
{
    return _pages.isPageShown(this);
}

MainNavigator::Shell MainNavigator::shell() const
{
    return {&_session, &_window, &_tray, _options.exitPause};
}

QCoro::Task<> MainNavigator::exitApplication()
{
    return _handleExit(QPointer(this), shell());
}

void MainNavigator::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    startOnce();
}

void MainNavigator::startOnce()
{
    if (_started)
        return;
    _started = true;
    _window.setPreventClose(true);
    DetachedTask::start(_startDesktopFeatures(QPointer(this)), QStringLiteral("[Tray] Ошибка запуска"));
    // A window that is never drawn (covered, on a screen that is off) starts it all the same;
    // one kept in the tray (started at login) at once.
    QTimer::singleShot(_window.isVisible() ? 1000 : 0, this, &MainNavigator::startSignedInPeriodOnce);
}

void MainNavigator::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    if (_painted)
        return;
    _painted = true;
    // Once the first frame is on screen (the window flushes it right after painting): the
    // signed-in period reads the stored list, which can run to thousands of servers.
    QTimer::singleShot(0, this, &MainNavigator::startSignedInPeriodOnce);
}

void MainNavigator::startSignedInPeriodOnce()
{
    if (_periodStarted || !isShownInApp())
        return;
    _periodStarted = true;
    DetachedTask::start(_session.startSignedInPeriod(), QStringLiteral("[App] Ошибка запуска навигатора"));
}

QCoro::Task<> MainNavigator::_startDesktopFeatures(QPointer<MainNavigator> self)
{
    co_await QCoro::sleepFor(self->_options.trayDelay);
    if (!self)
        co_return;
    TrayService &tray = self->_tray;
    try {
        Logger::info(QStringLiteral("[Tray] Initializing..."));
        tray.initialize();
        Logger::info(QStringLiteral("[Tray] Initialized"));
        self->_trayReady = true;
    } catch (const std::exception &) {
        // Logged by the tray. The close handler is registered all the same: without it a
        // window whose closing is prevented could not be closed at all.
    }
    tray.onExit = [self, shell = self->shell()]() -> QCoro::Task<> {
        Logger::info(QStringLiteral("[Tray] Exit requested from menu"));
        return _handleExit(self, shell);
    };
    tray.onShowServers = [self] {
        if (self && self->isShownInApp())
            self->setCurrentTab(1);
    };
    VpnProvider &vpn = self->_session.connection();
    ServerProvider &servers = self->_session.servers();
    tray.onToggleConnection = [&vpn, &servers]() -> QCoro::Task<> {
        // As the home screen's button: one action at a time, the selected server.
        if (vpn.isActionInProgress())
            co_return;
        if (vpn.isConnected() || vpn.isConnecting()) {
            co_await vpn.disconnect();
            co_return;
        }
        if (const std::optional<ServerModel> selected = servers.selectedServer())
            co_await vpn.connect(*selected);
    };
    const auto tell = [&tray, &vpn, &health = self->_session.health()] {
        TrayState state;
        const std::optional<ServerModel> server = vpn.currentServer();
        state.server = server ? server->region() : QString();
        state.actionRunning = vpn.isActionInProgress();
        switch (vpn.status()) {
        case VpnStatus::connected:
            state.look = health.state() == TunnelHealth::State::serverUnreachable || health.state() == TunnelHealth::State::noNetwork
                ? TrayState::Look::trouble
                : health.state() == TunnelHealth::State::unknown ? TrayState::Look::checking
                                                                  : TrayState::Look::connected;
            break;
        case VpnStatus::connecting:
            state.look = TrayState::Look::connecting;
            break;
        case VpnStatus::disconnecting:
            state.look = TrayState::Look::disconnecting;
            break;
        default:
            state.look = TrayState::Look::disconnected;
        }
        tray.showState(state);
    };
    tell();
    connect(&vpn, &VpnProvider::changed, self.data(), tell);
    connect(&self->_session.health(), &TunnelHealth::changed, self.data(), tell);
    self->registerCloseHandler();
}

void MainNavigator::registerCloseHandler()
{
    _closeHandlerRegistered = true;
    connect(&_window, &MainWindow::closeRequested, this, [this] {
        DetachedTask::start(_onCloseRequested(QPointer(this)), QStringLiteral("[App] Ошибка закрытия окна"));
    });
}

QCoro::Task<> MainNavigator::_onCloseRequested(QPointer<MainNavigator> self)
{
    const Shell shell = self->shell();
    if (!self->isShownInApp()) {
        shell.window->setPreventClose(false);
        shell.window->destroyWindow();
        co_return;
    }
    if (self->_closing)
        co_return;
    if (!shell.session->auth().isAuthenticated()) {
        co_await _handleExit(self, shell);
        co_return;
    }
    self->_closing = true;
    shell.window->showAndFocus();
    const ExitDialog::Answer answer = co_await ExitDialog::ask(shell.window);
    if (self)
        self->_closing = false;
    if (answer == ExitDialog::Answer::exit) {
        co_await _handleExit(self, shell);
        co_return;
    }
    // Without a tray to come back from, minimise to the taskbar instead of hiding.
    if (shell.tray->isInitialized() && QSystemTrayIcon::isSystemTrayAvailable())
        shell.window->hide();
    else
        shell.window->showMinimized();
}

QCoro::Task<> MainNavigator::_handleExit(QPointer<MainNavigator> navigator, Shell shell)
{
    Logger::info(QStringLiteral("[App] Выход из приложения..."));
    if (!navigator || !navigator->isShownInApp()) {
        Logger::info(QStringLiteral("[App] _handleExit вызван при !mounted, выполняю принудительный выход"));
    } else {
        try {
            VpnProvider &vpn = shell.session->connection();
            if (vpn.status() == VpnStatus::connected) {
                co_await vpn.disconnect();
                co_await QCoro::sleepFor(shell.exitPause);
            }
        } catch (const std::exception &e) {
            Logger::error(QStringLiteral("[App] Ошибка при выходе"), e);
        }
    }
    shell.tray->dispose();
    shell.window->setPreventClose(false);
    // Anything still running (a connect under way) is stopped on the way out of the
    // process, before the user's proxy settings are put back.
    shell.window->destroyWindow();
}
