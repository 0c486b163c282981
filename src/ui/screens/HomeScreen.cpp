/*
 * Lays out the home page and keeps it in step with the state holders it is given. The constructor
 * builds the cards, turns their requests into holder calls or routes, and connects the holders'
 * change signals to redraw(). Handlers start detached tasks and don't edit the cards; redraw()
 * takes one snapshot of the state, compares it with the last one shown and updates the parts that
 * differ. A one-second timer refreshes the speed while connected. The protection holder arrives
 * separately through attachProtection() and counts as off until then.
 */
#include "ui/screens/HomeScreen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "providers/AuthProvider.h"
#include "providers/ConnectionKeeper.h"
#include "providers/ProtectionProvider.h"
#include "providers/PublicAddressProvider.h"
#include "providers/ServerProvider.h"
#include "providers/TunnelHealth.h"
#include "providers/VpnProvider.h"
#include "services/SettingsService.h"
#include "services/TrafficStatsService.h"
#include "ui/Pages.h"
#include "ui/screens/home/ConnectionCard.h"
#include "ui/screens/home/ProtectionCard.h"
#include "ui/screens/home/QuickActions.h"
#include "ui/screens/home/ServerCard.h"
#include "ui/screens/home/StatisticsRow.h"
#include "ui/screens/home/StatusCard.h"
#include "ui/theme/Looks.h"
#include "ui/theme/VpnColors.h"
#include "ui/theme/VpnSpacing.h"
#include "ui/theme/VpnText.h"
#include "ui/utils/AssetPaths.h"
#include "ui/utils/SvgIcons.h"
#include "ui/utils/Widgets.h"
#include "ui/widgets/AnimatedCard.h"
#include "ui/widgets/ConnectButton.h"
#include "ui/widgets/IconButton.h"
#include "ui/widgets/ScrollPage.h"
#include "utils/DetachedTask.h"
#include "utils/Logger.h"

using namespace std::chrono_literals;

namespace {
constexpr auto tx = translatedBy<HomeScreen>;
} // namespace

HomeScreen::HomeScreen(VpnProvider &connection, ServerProvider &servers, SettingsService &settings,
                       ConnectionKeeper &keeper, AuthProvider &auth, PublicAddressProvider &address, Pages &pages,
                       QWidget *parent)
    : QWidget(parent)
    , _vpn(connection)
    , _servers(servers)
    , _settings(settings)
    , _keeper(keeper)
    , _auth(auth)
    , _address(address)
    , _pages(pages)
{
    setObjectName(QStringLiteral("HomeScreen"));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(VpnSpacing::xl, VpnSpacing::lg, VpnSpacing::xl, VpnSpacing::xxl);
    column->setSpacing(VpnSpacing::lg);
    column->addWidget(buildHeader());
    _protectionCard = new ProtectionCard;
    // onConnectPressed() is a toggle and would disconnect a standing connection. The check makes
    // sure that a request to reconnect only ever starts one.
    connect(_protectionCard, &ProtectionCard::reconnectRequested, this, [this] {
        if (!_vpn.isConnected() && !_vpn.isConnecting() && !_vpn.isActionInProgress())
            onConnectPressed();
    });
    // The lambda captures nothing and gets the holder as a parameter: captures would live in the
    // temporary lambda, which is gone after this statement, while parameters are kept in the
    // coroutine's frame. The other inline tasks here follow the same pattern.
    connect(_protectionCard, &ProtectionCard::liftRequested, this, [this] {
        if (_protection)
            DetachedTask::start([](ProtectionProvider *protection) -> QCoro::Task<> { co_await protection->lift(); }(_protection),
                                QStringLiteral("Отключить блокировку"));
    });
    column->addWidget(_protectionCard);
    _statusCard = new StatusCard;
    connect(_statusCard, &StatusCard::fastestRequested, this, &HomeScreen::switchToFastestServer);
    connect(_statusCard, &StatusCard::signInAgainRequested, this,
            [this] { DetachedTask::start(_auth.logout(), QStringLiteral("sign out")); });
    _connect = new ConnectButton;
    connect(_connect, &ConnectButton::tapped, this, &HomeScreen::onConnectPressed);
    _serverCard = new ServerCard;
    connect(_serverCard, &ServerCard::openRequested, this, &HomeScreen::openServerList);
    connect(_serverCard, &ServerCard::fastestRequested, this, [this] {
        DetachedTask::start(_servers.selectFastestServer(), QStringLiteral("Оптимальный сервер"));
    });
    _statistics = new StatisticsRow;
    _connection = new ConnectionCard;
    connect(_connection, &ConnectionCard::refreshRequested, this, [this] {
        DetachedTask::start(_refreshIp(QPointer(this)), QStringLiteral("IP"));
    });
    auto *quick = new QuickActions;
    connect(quick, &QuickActions::serversRequested, this, &HomeScreen::openServerList);
    connect(quick, &QuickActions::settingsRequested, this, &HomeScreen::openSettings);
    int delay = 0;
    // The cards enter one after another, at 0, 100, 200, 300, 400 and 500 ms from top to bottom.
    // The header and the protection card stay outside the loop and aren't animated.
    for (QWidget *entering : QList<QWidget *>{_statusCard, _connect, _serverCard, _statistics, _connection, quick}) {
        auto *animated = new AnimatedCard(entering, std::chrono::milliseconds(delay));
        animated->setObjectName(entering->objectName() + QStringLiteral("Entrance"));
        column->addWidget(animated);
        delay += 100;
    }
    column->addStretch();
    auto *scroll = new ScrollPage(content);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);

    VpnProvider &vpn = _vpn;
    connect(&vpn, &VpnProvider::changed, this, &HomeScreen::redraw);
    connect(&_servers, &ServerProvider::changed, this, &HomeScreen::redraw);
    connect(&_settings, &SettingsService::changed, this, &HomeScreen::redraw);
    connect(&_keeper.health(), &TunnelHealth::changed, this, &HomeScreen::redraw);
    connect(&_auth, &AuthProvider::changed, this, &HomeScreen::redraw);
    connect(&_address, &PublicAddressProvider::changed, this, &HomeScreen::redraw);
    // The timer runs for as long as the screen exists; tick() returns at once unless a connection
    // is up.
    _ticker.setInterval(1s);
    connect(&_ticker, &QTimer::timeout, this, &HomeScreen::tick);
    _ticker.start();
    // The speed's units are in the interface's language.
    Looks::follow(this, [this] { redraw(); });
}

// Accepts null, which leaves the protection card with the state "off". The final redraw shows the
// holder's present state without waiting for its first signal.
void HomeScreen::attachProtection(ProtectionProvider *protection)
{
    _protection = protection;
    if (_protection)
        connect(_protection, &ProtectionProvider::changed, this, &HomeScreen::redraw);
    redraw();
}

// Zero unless connected and a duration is known. The cast drops the fraction: 61,900 ms gives 61
// s.
std::chrono::seconds HomeScreen::connectionTime() const
{
    const std::optional<std::chrono::milliseconds> duration = _vpn.connectionDuration();
    return _vpn.isConnected() && duration ? std::chrono::duration_cast<std::chrono::seconds>(*duration) : 0s;
}

// Rounds to whole kilobytes by adding half of 1024, so 1,536 bytes give 2. Megabytes take over at
// 1000 rounded kilobytes, not 1024, which keeps the number to three digits: 1,023,487 bytes still
// read as 999 kilobytes, and one byte more reads as 1.0 megabyte.
QString HomeScreen::formatSpeed(qint64 bytesPerSecond)
{
    const qint64 kilobytes = (bytesPerSecond + 512) / 1024;
    if (kilobytes < 1000)
        return tr("%1 КБ/с").arg(kilobytes);
    return tr("%1 МБ/с").arg(double(bytesPerSecond) / (1024.0 * 1024.0), 0, 'f', 1);
}

void HomeScreen::tick()
{
    VpnProvider &vpn = _vpn;
    if (vpn.status() != VpnStatus::connected)
        return;
    // The speed is polled here and kept in a member, so redraws caused by other signals use the
    // last value read. Without statistics the earlier value stays.
    if (const TrafficStatsService *stats = vpn.trafficStats())
        _speed = stats->downloadSpeed();
    redraw();
}

QWidget *HomeScreen::buildHeader()
{
    auto *header = new QWidget;
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    auto *logo = new QLabel;
    QPixmap image(AssetPaths::resolve(QStringLiteral("assets/logo.png")));
    const qreal ratio = devicePixelRatioF();
    if (!image.isNull()) {
        // Scaled to physical pixels and then tagged with the ratio, which keeps the logo sharp: at
        // a ratio of 1.5 the bounding box is 60 by 60 pixels, shown as 40 by 40.
        image = image.scaled(QSize(40, 40) * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        image.setDevicePixelRatio(ratio);
        logo->setPixmap(image);
    }
    // Fixed even when the image couldn't be loaded, so the title keeps its place.
    logo->setFixedSize(40, 40);
    auto *title = Widgets::text(QStringLiteral("Vexlora"), VpnText::headlineMedium);
    auto *settings = new IconButton(SvgIcons::settings, VpnColors::textSecondary, tx(QT_TR_NOOP("Настройки")));
    settings->setObjectName(QStringLiteral("headerSettingsButton"));
    connect(settings, &QToolButton::clicked, this, &HomeScreen::openSettings);
    row->addWidget(logo);
    row->addSpacing(VpnSpacing::sm);
    row->addWidget(title);
    row->addStretch();
    row->addWidget(settings);
    return header;
}

// Reached from every holder's signal, the timer and Looks, so it must be cheap to call and must
// not rely on knowing what changed.
void HomeScreen::redraw()
{
    const HomeState state = HomeState::of(_vpn, _servers, _keeper, _auth, _address, _settings.settings().showStatistics(),
                                          formatSpeed(_speed));
    // On the first pass each card is drawn regardless of the comparison: a default HomeState may
    // equal the real one, and the card would then stay undrawn.
    const bool first = !_shown;
    const HomeState was = _shown.value_or(HomeState());
    _shown = state;
    // The holder speaks every second while connected: each card is drawn again only when
    // what it shows changed.
    if (first || state.status != was.status)
        _statusCard->show(state.status);
    if (first || state.server != was.server) {
        // Visibility is set on the card's parent, the wrapper that animates its entrance, so the
        // slot in the column closes along with the card. This relies on the card sitting directly
        // inside that wrapper.
        _serverCard->parentWidget()->setVisible(state.server.shown);
        _serverCard->show(state.server);
    }
    if (first || state.statistics != was.statistics) {
        _statistics->parentWidget()->setVisible(state.statistics.shown);
        _statistics->show(state.statistics);
    }
    if (first || state.address != was.address)
        _connection->show(state.address);
    // While a connection is under way the block is its guard, not news.
    const ProtectionProvider::State protection = _protection ? _protection->state() : ProtectionProvider::State::off;
    const bool idle = !_vpn.isConnected() && !_vpn.isConnecting() && !_vpn.isActionInProgress();
    // An interruption is shown whatever the connection is doing, a block only while idle. Blocked
    // during connecting therefore gives `hidden`, and the card appears if the attempt ends with
    // the block still in place.
    const ProtectionCard::Look protectionLook =
        protection == ProtectionProvider::State::interrupted               ? ProtectionCard::Look::interrupted
        : protection == ProtectionProvider::State::blocked && idle ? ProtectionCard::Look::blocked
                                                                   : ProtectionCard::Look::hidden;
    // Compared with the card's own look, because the protection state isn't part of the HomeState
    // snapshot.
    if (protectionLook != _protectionCard->look())
        _protectionCard->show(protectionLook);

    using Look = HomeState::Status::Look;
    const Look look = state.status.look;
    // The button follows the connection itself (a key no longer accepted is said over an
    // idle connection as well as over a standing one).
    const VpnStatus status = _vpn.status();
    // The transitional looks are tested first, so they win over the bare connection status; only
    // when neither applies does the status decide between the connected look and the one offering
    // to connect.
    _connect->setLook(look == Look::connecting      ? ConnectButton::Look::connecting
                      : look == Look::disconnecting ? ConnectButton::Look::disconnecting
                      : status == VpnStatus::connected ? ConnectButton::Look::connected
                                                       : ConnectButton::Look::connect);
}

// One button for both directions: a standing connection is ended, otherwise the selected server is
// connected. The outcome isn't awaited here; the button changes through redraw().
void HomeScreen::onConnectPressed()
{
    VpnProvider &vpn = _vpn;
    const bool connected = vpn.status() == VpnStatus::connected;
    const bool connecting = vpn.status() == VpnStatus::connecting;
    Logger::info(QStringLiteral("🔵 [HomeScreen] Кнопка подключения нажата"));
    Logger::info(QStringLiteral("🔵 [HomeScreen] isConnected: %1").arg(connected ? "true" : "false"));
    Logger::info(QStringLiteral("🔵 [HomeScreen] isConnecting: %1").arg(connecting ? "true" : "false"));
    if (connected) {
        Logger::info(QStringLiteral("🔵 [HomeScreen] Вызываем disconnect()"));
        DetachedTask::start([](VpnProvider *holder) -> QCoro::Task<> { co_await holder->disconnect(); }(&vpn),
                            QStringLiteral("disconnect"));
        return;
    }
    const std::optional<ServerModel> selected = _servers.selectedServer();
    Logger::info(QStringLiteral("🔵 [HomeScreen] Выбранный сервер: %1").arg(selected ? selected->region() : QStringLiteral("NULL")));
    if (!selected) {
        Logger::error(QStringLiteral("❌ [HomeScreen] ОШИБКА: selectedServer == null!"));
        // Never a button that does nothing: the user hears why.
        _pages.showNotice(tr("Нет серверов для подключения: обновите список"), VpnColors::dangerStrong, 3s);
        return;
    }
    Logger::info(QStringLiteral("🔵 [HomeScreen] Вызываем connect() для %1").arg(selected->region()));
    // The server is passed by value into the coroutine's frame, since the local `selected` ends
    // with this method while the connection is still being made.
    DetachedTask::start([](VpnProvider *holder, ServerModel server) -> QCoro::Task<> {
        co_await holder->connect(std::move(server));
    }(&vpn, *selected), QStringLiteral("connect"));
}

// Static with a guarded pointer, because the screen may be destroyed while the address is being
// fetched. The provider is taken out before the wait and has to outlive it.
QCoro::Task<> HomeScreen::_refreshIp(QPointer<HomeScreen> self)
{
    Logger::info(QStringLiteral("🔄 [HomeScreen] Нажата кнопка обновления IP"));
    PublicAddressProvider *address = &self->_address;
    co_await address->update();
    // The screen may also be alive but no longer among the pages; a late result then passes
    // without a notice.
    if (!self || !self->_pages.isPageShown(self))
        co_return;
    const QString ip = address->ipInfo().ip();
    // Failure is recognised by the address itself: it is compared with the one that
    // IpInfo::error() carries.
    if (ip == IpInfo::error().ip()) {
        // The notice's action can be pressed after the provider is gone, hence the guarded
        // pointer. A repeat only updates the address and shows no further notice; its result
        // reaches the card through the provider's change signal.
        self->_pages.showNotice(tr("Не удалось обновить IP адрес. Проверьте подключение к интернету."),
                                VpnColors::dangerStrong, 3s, QString(), tr("Повторить"), [address = QPointer(address)] {
                                    if (address)
                                        DetachedTask::start(address->update(), QStringLiteral("IP"));
                                });
    } else {
        self->_pages.showNotice(tr("IP адрес обновлен: ") + ip, VpnColors::successStrong, 2s);
    }
}

// Goes through the keeper, unlike the server card's request for the fastest server, which only
// asks the server holder to select one.
void HomeScreen::switchToFastestServer()
{
    DetachedTask::start([](ConnectionKeeper *keeper) -> QCoro::Task<> { co_await keeper->switchToFastestServer(); }(&_keeper),
                        QStringLiteral("Оптимальный сервер"));
}

void HomeScreen::openServerList()
{
    _pages.openRoute(QStringLiteral("/servers"));
}

void HomeScreen::openSettings()
{
    _pages.openRoute(QStringLiteral("/settings"));
}
