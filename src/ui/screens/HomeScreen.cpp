#include "ui/screens/HomeScreen.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "providers/ConnectionKeeper.h"
#include "providers/ServerProvider.h"
#include "providers/TunnelHealth.h"
#include "providers/VpnProvider.h"
#include "services/SettingsService.h"
#include "services/TrafficStatsService.h"
#include "ui/Pages.h"
#include "ui/theme/Looks.h"
#include "ui/theme/VpnColors.h"
#include "ui/theme/VpnRadius.h"
#include "ui/theme/VpnSpacing.h"
#include "ui/theme/VpnText.h"
#include "ui/utils/AssetPaths.h"
#include "ui/utils/DurationText.h"
#include "ui/utils/SvgIcons.h"
#include "ui/utils/Widgets.h"
#include "ui/widgets/ScrollPage.h"
#include "ui/widgets/AnimatedCard.h"
#include "ui/widgets/ClickableFrame.h"
#include "ui/widgets/ConnectButton.h"
#include "ui/widgets/CountryFlagIcon.h"
#include "ui/widgets/ElidedLabel.h"
#include "ui/widgets/IconButton.h"
#include "ui/widgets/ProgressRing.h"
#include "ui/widgets/PulseIndicator.h"
#include "utils/DetachedTask.h"
#include "utils/Logger.h"
#include "ui/utils/LatencyText.h"

using namespace std::chrono_literals;

namespace {
QLabel *text(const QString &value, VpnText::Role role, ColorRole color = nullptr)
{
    return Widgets::text(value, role, color);
}

QLabel *text(Text value, VpnText::Role role, ColorRole color = nullptr)
{
    return Widgets::text(std::move(value), role, color);
}

constexpr auto tx = translatedBy<HomeScreen>;

QLabel *icon(const QString &path, ColorRole color, int size)
{
    return Widgets::icon(path, color, size);
}


// A rounded square holding an icon, on a tint of its colour.
QLabel *iconTile(const QString &path, ColorRole color, int size = 44)
{
    auto *tile = new QLabel;
    tile->setFixedSize(size, size);
    tile->setAlignment(Qt::AlignCenter);
    Looks::follow(tile, [tile, path, color, size] {
        tile->setPixmap(SvgIcons::icon(path, color(), size / 2));
        tile->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;")
                                .arg(VpnColors::withOpacity(color(), 0.1).name(QColor::HexArgb))
                                .arg(VpnRadius::small));
    });
    return tile;
}

QFrame *card()
{
    auto *frame = new QFrame;
    frame->setProperty("card", true);
    return frame;
}

// A status icon on a tint of its colour. Drawn again on a theme change (HomeScreen::redraw).
void paintStatusIcon(QLabel *label, const QString &path, const QColor &color, double tint)
{
    label->setPixmap(SvgIcons::icon(path, color, 26));
    label->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;")
                             .arg(VpnColors::withOpacity(color, tint).name(QColor::HexArgb))
                             .arg(VpnRadius::small));
}

void setColor(QLabel *label, ColorRole color)
{
    Looks::textColor(label, color);
}

} // namespace

HomeScreen::HomeScreen(VpnProvider &connection, ServerProvider &servers, SettingsService &settings,
                       ConnectionKeeper &keeper, Pages &pages, QWidget *parent)
    : QWidget(parent)
    , _vpn(connection)
    , _servers(servers)
    , _settings(settings)
    , _keeper(keeper)
    , _pages(pages)
{
    setObjectName(QStringLiteral("HomeScreen"));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(VpnSpacing::xl, VpnSpacing::lg, VpnSpacing::xl, VpnSpacing::xxl);
    column->setSpacing(VpnSpacing::lg);
    column->addWidget(buildHeader());
    const QList<QWidget *> cards{buildStatusCard(), nullptr, buildServerCard(), buildStatistics(), buildIpCard(),
                                 buildQuickActions()};
    int delay = 0;
    for (QWidget *cardWidget : cards) {
        QWidget *entering = cardWidget;
        if (!entering) { // the connect button
            _connect = new ConnectButton;
            connect(_connect, &ConnectButton::tapped, this, &HomeScreen::onConnectPressed);
            entering = _connect;
        }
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
    _ticker.setInterval(1s);
    connect(&_ticker, &QTimer::timeout, this, &HomeScreen::tick);
    _ticker.start();
    // Every look that depends on the state is drawn by redraw(): again on a theme change.
    Looks::follow(this, [this] {
        _statusShown.clear();
        redraw();
    });
}

std::chrono::seconds HomeScreen::connectionTime() const
{
    const std::optional<std::chrono::milliseconds> duration = _vpn.connectionDuration();
    return _vpn.isConnected() && duration ? std::chrono::duration_cast<std::chrono::seconds>(*duration) : 0s;
}

QString HomeScreen::formatSpeed(qint64 bytesPerSecond)
{
    const qint64 kilobytes = (bytesPerSecond + 512) / 1024;
    if (kilobytes < 1000)
        return QStringLiteral("%1 KB/s").arg(kilobytes);
    return QStringLiteral("%1 MB/s").arg(double(bytesPerSecond) / (1024.0 * 1024.0), 0, 'f', 1);
}

void HomeScreen::tick()
{
    VpnProvider &vpn = _vpn;
    if (vpn.status() != VpnStatus::connected)
        return;
    if (const TrafficStatsService *stats = vpn.trafficStats())
        _speedText = formatSpeed(stats->downloadSpeed());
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
        image = image.scaled(QSize(40, 40) * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        image.setDevicePixelRatio(ratio);
        logo->setPixmap(image);
    }
    logo->setFixedSize(40, 40);
    auto *title = text(QStringLiteral("Vexlora"), VpnText::headlineMedium);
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

QWidget *HomeScreen::buildStatusCard()
{
    _statusCard = card();
    _statusCard->setObjectName(QStringLiteral("statusCard"));
    auto *layout = new QVBoxLayout(_statusCard);
    layout->setContentsMargins(VpnSpacing::xl, VpnSpacing::xl, VpnSpacing::xl, VpnSpacing::xl);
    _statusLooks = new QStackedWidget;

    auto *idle = new QWidget;
    auto *idleRow = new QHBoxLayout(idle);
    idleRow->setContentsMargins(0, 0, 0, 0);
    _statusIdleIcon = new QLabel;
    _statusIdleIcon->setFixedSize(48, 48);
    _statusIdleIcon->setAlignment(Qt::AlignCenter);
    _statusIdleText = text(QString(), VpnText::headlineSmall);
    _statusIdleText->setObjectName(QStringLiteral("statusText"));
    idleRow->addWidget(_statusIdleIcon);
    idleRow->addSpacing(VpnSpacing::md);
    idleRow->addWidget(_statusIdleText, 1);

    auto *connected = new QWidget;
    auto *connectedRow = new QHBoxLayout(connected);
    connectedRow->setContentsMargins(0, 0, 0, 0);
    _statusFlagHolder = new QWidget;
    _statusFlagHolder->setFixedSize(40, 40);
    new QHBoxLayout(_statusFlagHolder);
    _statusFlagHolder->layout()->setContentsMargins(0, 0, 0, 0);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(VpnSpacing::xxs);
    lines->addWidget(text(tx(QT_TR_NOOP("Подключено к")), VpnText::bodySmall, VpnColors::successText));
    _statusRegion = text(QString(), VpnText::headlineSmall);
    _statusRegion->setObjectName(QStringLiteral("statusRegion"));
    lines->addWidget(_statusRegion);
    connectedRow->addWidget(_statusFlagHolder);
    connectedRow->addSpacing(VpnSpacing::md);
    connectedRow->addLayout(lines, 1);
    connectedRow->addWidget(new PulseIndicator(VpnColors::success, 8));

    auto *trouble = new QWidget;
    auto *troubleColumn = new QVBoxLayout(trouble);
    troubleColumn->setContentsMargins(0, 0, 0, 0);
    troubleColumn->setSpacing(VpnSpacing::md);
    auto *troubleRow = new QHBoxLayout;
    _troubleIcon = new QLabel;
    _troubleIcon->setFixedSize(48, 48);
    _troubleIcon->setAlignment(Qt::AlignCenter);
    auto *troubleLines = new QVBoxLayout;
    troubleLines->setSpacing(VpnSpacing::xxs);
    _troubleText = text(QString(), VpnText::headlineSmall);
    _troubleText->setObjectName(QStringLiteral("troubleText"));
    _troubleDetail = text(QString(), VpnText::bodySmall, VpnColors::textSecondary);
    _troubleDetail->setObjectName(QStringLiteral("troubleDetail"));
    _troubleDetail->setWordWrap(true);
    troubleLines->addWidget(_troubleText);
    troubleLines->addWidget(_troubleDetail);
    troubleRow->addWidget(_troubleIcon);
    troubleRow->addSpacing(VpnSpacing::md);
    troubleRow->addLayout(troubleLines, 1);
    _troubleAction = new QPushButton;
    Looks::text(_troubleAction, tx(QT_TR_NOOP("Оптимальный сервер")));
    _troubleAction->setObjectName(QStringLiteral("troubleFastestButton"));
    Looks::icon(_troubleAction, QStringLiteral("assets/icons/zap.svg"), VpnColors::onPrimary, 18);
    Looks::follow(_troubleAction, [button = _troubleAction] {
        button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %5; border: none; "
                                             "border-radius: %2px; padding: 10px; font-size: 14px; font-weight: 600; }"
                                             "QPushButton:hover { background: %3; }"
                                             "QPushButton:focus { border: 2px solid %4; }")
                                  .arg(VpnColors::warningStrong().name())
                                  .arg(VpnRadius::small)
                                  .arg(VpnColors::warningStrong().darker(110).name(), VpnColors::textPrimary().name(),
                                       VpnColors::onPrimary().name()));
    });
    connect(_troubleAction, &QPushButton::clicked, this, &HomeScreen::switchToFastestServer);
    troubleColumn->addLayout(troubleRow);
    troubleColumn->addWidget(_troubleAction);

    _statusLooks->addWidget(idle);
    _statusLooks->addWidget(connected);
    _statusLooks->addWidget(trouble);
    layout->addWidget(_statusLooks);
    return _statusCard;
}

void HomeScreen::redrawTroubleCard(const ServerModel &current, bool unreachable)
{
    _statusLooks->setCurrentIndex(2);
    const QColor color = unreachable ? VpnColors::warning() : VpnColors::warningMuted();
    Looks::restyle(_statusCard, QStringLiteral("QFrame[card=\"true\"] { background: %1; border: 1px solid %2; }")
                                   .arg(VpnColors::withOpacity(color, 0.10).name(QColor::HexArgb), color.name()));
    paintStatusIcon(_troubleIcon,
                    unreachable ? QStringLiteral("assets/icons/circle-alert.svg") : QStringLiteral("assets/icons/cloud-off.svg"),
                    color, 0.15);
    _troubleText->setText(unreachable ? tr("Сервер недоступен") : tr("Нет подключения к интернету"));
    setColor(_troubleText, unreachable ? VpnColors::warningText : VpnColors::warningMuted);
    _troubleDetail->setText(unreachable ? current.region() + tr(" не отвечает")
                                        : tr("Ожидание сети..."));
    // Only where another measured server is there to switch to.
    _troubleAction->setVisible(unreachable && _keeper.fastestOtherServer().has_value());
}

QWidget *HomeScreen::buildServerCard()
{
    _serverCard = card();
    _serverCard->setObjectName(QStringLiteral("serverCard"));
    auto *layout = new QVBoxLayout(_serverCard);
    layout->setContentsMargins(VpnSpacing::lg, VpnSpacing::lg, VpnSpacing::lg, VpnSpacing::lg);
    layout->setSpacing(VpnSpacing::md);
    auto *row = new ClickableFrame([this] { openServerList(); });
    row->setObjectName(QStringLiteral("serverRow"));
    Looks::accessibleName(row, tx(QT_TR_NOOP("Выбрать сервер")));
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->addWidget(iconTile(SvgIcons::server, VpnColors::primary));
    auto *lines = new QVBoxLayout;
    lines->setSpacing(VpnSpacing::xxs);
    _serverCaption = text(QString(), VpnText::bodySmall);
    _serverRegion = text(QString(), VpnText::titleSection);
    _serverRegion->setObjectName(QStringLiteral("serverRegion"));
    lines->addWidget(_serverCaption);
    lines->addWidget(_serverRegion);
    rowLayout->addSpacing(VpnSpacing::sm);
    rowLayout->addLayout(lines, 1);
    _serverPing = text(QString(), VpnText::labelMedium);
    _serverPing->setObjectName(QStringLiteral("serverPing"));
    rowLayout->addWidget(_serverPing);
    rowLayout->addWidget(icon(QStringLiteral("assets/icons/chevron-right.svg"), VpnColors::textSecondary, 20));
    _fastest = new QPushButton;
    _fastest->setObjectName(QStringLiteral("fastestButton"));
    Looks::follow(_fastest, [button = _fastest] {
        button->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %1; "
                                             "border-radius: %5px; padding: 10px; font-size: 14px; font-weight: 600; }"
                                             "QPushButton:hover { background: %2; }"
                                             "QPushButton:disabled { color: %3; border-color: %4; }")
                                  .arg(VpnColors::primaryText().name(),
                                       VpnColors::withOpacity(VpnColors::primary(), 0.06).name(QColor::HexArgb),
                                       VpnColors::textSecondary().name(), VpnColors::border().name())
                                  .arg(VpnRadius::small));
    });
    connect(_fastest, &QPushButton::clicked, this, [this] {
        DetachedTask::start(_servers.selectFastestServer(), QStringLiteral("Оптимальный сервер"));
    });
    layout->addWidget(row);
    layout->addWidget(_fastest);
    return _serverCard;
}

QWidget *HomeScreen::buildStatistics()
{
    _statistics = new QWidget;
    _statistics->setObjectName(QStringLiteral("statistics"));
    auto *row = new QHBoxLayout(_statistics);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(VpnSpacing::md);
    const auto statCard = [](const QString &iconPath, ColorRole color, Text title, QLabel *&value) {
        QFrame *frame = card();
        auto *layout = new QVBoxLayout(frame);
        layout->setContentsMargins(VpnSpacing::lg, VpnSpacing::lg, VpnSpacing::lg, VpnSpacing::lg);
        layout->setSpacing(VpnSpacing::tight);
        auto *head = new QHBoxLayout;
        head->addWidget(icon(iconPath, color, 20));
        head->addWidget(text(title, VpnText::bodySmall));
        head->addStretch();
        value = text(QString(), VpnText::headlineSmall);
        layout->addLayout(head);
        layout->addWidget(value);
        return frame;
    };
    row->addWidget(statCard(QStringLiteral("assets/icons/timer.svg"), VpnColors::info, tx(QT_TR_NOOP("Время")), _timeValue));
    row->addWidget(statCard(QStringLiteral("assets/icons/gauge.svg"), VpnColors::success, tx(QT_TR_NOOP("Скорость")), _speedValue));
    _timeValue->setObjectName(QStringLiteral("timeValue"));
    _speedValue->setObjectName(QStringLiteral("speedValue"));
    return _statistics;
}

QWidget *HomeScreen::buildIpCard()
{
    QFrame *frame = card();
    frame->setObjectName(QStringLiteral("ipCard"));
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(VpnSpacing::lg, VpnSpacing::lg, VpnSpacing::lg, VpnSpacing::lg);
    layout->setSpacing(VpnSpacing::row);
    auto *head = new QHBoxLayout;
    head->addWidget(icon(SvgIcons::globe, VpnColors::primary, 22));
    head->addWidget(text(tx(QT_TR_NOOP("Текущее подключение")), VpnText::labelLarge));
    head->addStretch();
    auto *refresh = new IconButton(QStringLiteral("assets/icons/refresh-cw.svg"), VpnColors::textSecondary,
                                   tx(QT_TR_NOOP("Обновить IP адрес")), 20);
    refresh->setObjectName(QStringLiteral("ipRefreshButton"));
    connect(refresh, &QToolButton::clicked, this, [this] {
        DetachedTask::start(_refreshIp(QPointer(this)), QStringLiteral("IP"));
    });
    _ipRefresh = refresh;
    _ipSpinner = new ProgressRing(20, VpnColors::primary);
    head->addWidget(_ipRefresh);
    head->addWidget(_ipSpinner);

    auto *rows = new QWidget;
    auto *grid = new QVBoxLayout(rows);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(VpnSpacing::sm);
    // The address fits on one line; a long location wraps rather than being cut.
    const auto pair = [&grid](Text label, QLabel *&value, bool wraps) {
        auto *line = new QHBoxLayout;
        line->setSpacing(VpnSpacing::md);
        line->addWidget(text(label, VpnText::bodySecondary), 0, Qt::AlignTop);
        value = wraps ? new QLabel : new ElidedLabel;
        value->setTextFormat(Qt::PlainText); // texts from outside, never markup
        VpnText::apply(value, VpnText::labelMedium);
        value->setAlignment(Qt::AlignRight | Qt::AlignTop);
        value->setWordWrap(wraps);
        line->addWidget(value, 1);
        grid->addLayout(line);
    };
    pair(tx(QT_TR_NOOP("IP адрес")), _ipValue, false);
    pair(tx(QT_TR_NOOP("Местоположение")), _locationValue, true);
    _ipValue->setObjectName(QStringLiteral("ipValue"));
    _locationValue->setObjectName(QStringLiteral("locationValue"));
    _ipValue->setTextInteractionFlags(Qt::TextSelectableByMouse);
    _ipFade = new QGraphicsOpacityEffect(rows);
    _ipFade->setOpacity(1.0);
    _ipFade->setEnabled(false);
    rows->setGraphicsEffect(_ipFade);
    layout->addLayout(head);
    layout->addWidget(rows);
    return frame;
}

QWidget *HomeScreen::buildQuickActions()
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("quickActions"));
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(VpnSpacing::md);
    layout->addWidget(text(tx(QT_TR_NOOP("Быстрые действия")), VpnText::titleSection));
    auto *row = new QHBoxLayout;
    row->setSpacing(VpnSpacing::md);
    const auto tile = [](const QString &iconPath, ColorRole color, Text title, const QString &name,
                         std::function<void()> action) {
        auto *frame = new ClickableFrame(std::move(action));
        frame->setObjectName(name);
        frame->setProperty("card", true);
        Looks::accessibleName(frame, title);
        auto *column = new QVBoxLayout(frame);
        column->setContentsMargins(VpnSpacing::lg, VpnSpacing::lg, VpnSpacing::lg, VpnSpacing::lg);
        column->addWidget(iconTile(iconPath, color), 0, Qt::AlignHCenter);
        auto *label = text(title, VpnText::labelMedium);
        label->setAlignment(Qt::AlignCenter);
        column->addWidget(label);
        return frame;
    };
    row->addWidget(tile(SvgIcons::server, VpnColors::primary, tx(QT_TR_NOOP("Серверы")), QStringLiteral("quickServers"),
                        [this] { openServerList(); }));
    row->addWidget(tile(SvgIcons::settings, VpnColors::secondary, tx(QT_TR_NOOP("Настройки")), QStringLiteral("quickSettings"),
                        [this] { openSettings(); }));
    layout->addLayout(row);
    return box;
}

void HomeScreen::redrawStatusCard(const std::optional<ServerModel> &current, VpnStatus status)
{
    if (current) {
        _statusLooks->setCurrentIndex(1);
        Looks::restyle(_statusCard, QStringLiteral("QFrame[card=\"true\"] { background: %1; border: 1px solid %2; }")
                                       .arg(VpnColors::statusSuccessBg().name(QColor::HexArgb), VpnColors::success().name()));
        _statusRegion->setText(current->region());
        QLayoutItem *old = _statusFlagHolder->layout()->takeAt(0);
        if (old) {
            delete old->widget();
            delete old;
        }
        const std::optional<QString> flag = current->effectiveFlagEmoji();
        QWidget *mark = flag ? static_cast<QWidget *>(new CountryFlagIcon(flag, std::nullopt, 40))
                             : static_cast<QWidget *>(icon(SvgIcons::globe, VpnColors::primary, 32));
        _statusFlagHolder->layout()->addWidget(mark);
    } else {
        _statusLooks->setCurrentIndex(0);
        Looks::restyle(_statusCard, QString());
        const bool connecting = status == VpnStatus::connecting;
        const bool busy = connecting || status == VpnStatus::disconnecting;
        const QColor color = busy ? VpnColors::warning() : VpnColors::textSecondary();
        paintStatusIcon(_statusIdleIcon,
                        busy ? QStringLiteral("assets/icons/refresh-ccw.svg") : QStringLiteral("assets/icons/circle.svg"),
                        color, 0.12);
        _statusIdleText->setText(connecting ? tr("Подключение...")
                                 : busy     ? tr("Отключение...")
                                            : tr("Не подключено"));
        setColor(_statusIdleText, busy ? VpnColors::warningText : VpnColors::textSecondary);
    }
}

void HomeScreen::redraw()
{
    VpnProvider &vpn = _vpn;
    ServerProvider &servers = _servers;
    const VpnStatus status = vpn.status();
    const bool connected = status == VpnStatus::connected;
    const bool connecting = status == VpnStatus::connecting;
    const bool disconnecting = status == VpnStatus::disconnecting;
    const std::optional<ServerModel> current = vpn.currentServer();

    // Status card. The holder speaks every second while connected: the card (whose style
    // repolishes it) changes only when what it shows does.
    const TunnelHealth::State health = _keeper.health().state();
    const bool unreachable = connected && current && health == TunnelHealth::State::serverUnreachable;
    const bool offline = connected && current && health == TunnelHealth::State::noNetwork;
    const QString statusKey = unreachable || offline
        ? QStringLiteral("trouble|%1|%2|%3").arg(unreachable).arg(current->id()).arg(_keeper.fastestOtherServer().has_value())
        : connected && current ? QStringLiteral("connected|") + current->region() + u'|' +
                                     current->effectiveFlagEmoji().value_or(QString())
                              : connecting    ? QStringLiteral("connecting")
                              : disconnecting ? QStringLiteral("disconnecting")
                                              : QStringLiteral("idle");
    if (statusKey != _statusShown) {
        _statusShown = statusKey;
        if (unreachable || offline)
            redrawTroubleCard(*current, unreachable);
        else
            redrawStatusCard(connected ? current : std::nullopt, status);
    }

    // Connect button.
    _connect->setLook(connecting      ? ConnectButton::Look::connecting
                      : disconnecting ? ConnectButton::Look::disconnecting
                      : connected     ? ConnectButton::Look::connected
                                      : ConnectButton::Look::connect);

    // Server card.
    const std::optional<ServerModel> &selected = servers.selectedServer();
    _serverCard->parentWidget()->setVisible(selected.has_value());
    if (selected) {
        _serverCaption->setText(connected ? tr("Сменить сервер") : tr("Выбрать сервер"));
        _serverRegion->setText(selected->region());
        _serverPing->setVisible(selected->ping().has_value());
        if (selected->ping()) {
            _serverPing->setText(LatencyText::of(*selected->ping()));
            setColor(_serverPing, VpnColors::latencyRole(selected->ping()));
        }
    }
    const bool pinging = servers.isPinging();
    _fastest->setEnabled(!pinging);
    _fastest->setText(pinging ? tr("Измерение пинга...") : tr("Оптимальный сервер"));
    _fastest->setIcon(pinging ? QIcon() : SvgIcons::qicon(QStringLiteral("assets/icons/zap.svg"), VpnColors::primaryText(), 18));

    // Statistics.
    _statistics->parentWidget()->setVisible(connected && _settings.settings().showStatistics());
    _timeValue->setText(DurationText::clock(connectionTime()));
    _speedValue->setText(QStringLiteral("↓ ") + _speedText);

    // IP card.
    const bool loadingIp = vpn.isLoadingIpInfo();
    _ipRefresh->setVisible(!loadingIp);
    _ipSpinner->setVisible(loadingIp);
    const IpInfo &ip = vpn.ipInfo();
    if (ip.ip() != _shownIp && !_shownIp.isNull() && isVisible()) {
        _ipFade->setEnabled(true);
        auto *fade = new QPropertyAnimation(_ipFade, "opacity", this);
        fade->setDuration(250);
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        connect(fade, &QPropertyAnimation::finished, this, [this] { _ipFade->setEnabled(false); });
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    }
    _shownIp = ip.ip();
    _ipValue->setText(IpInfo::shown(ip.ip()));
    _locationValue->setText(IpInfo::shown(ip.fullLocation()));
    // A text from outside: a tool tip that looks like markup would be shown as rich text.
    _locationValue->setToolTip(IpInfo::shown(ip.fullLocation()).toHtmlEscaped());
}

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
        return;
    }
    Logger::info(QStringLiteral("🔵 [HomeScreen] Вызываем connect() для %1").arg(selected->region()));
    DetachedTask::start([](VpnProvider *holder, ServerModel server) -> QCoro::Task<> {
        co_await holder->connect(std::move(server));
    }(&vpn, *selected), QStringLiteral("connect"));
}

QCoro::Task<> HomeScreen::_refreshIp(QPointer<HomeScreen> self)
{
    Logger::info(QStringLiteral("🔄 [HomeScreen] Нажата кнопка обновления IP"));
    VpnProvider *vpn = &self->_vpn;
    co_await vpn->updateIpInfo();
    if (!self || !self->_pages.isPageShown(self))
        co_return;
    const QString ip = vpn->ipInfo().ip();
    if (ip == IpInfo::error().ip()) {
        self->_pages.showNotice(tr("Не удалось обновить IP адрес. Проверьте подключение к интернету."),
                                VpnColors::dangerStrong, 3s, QString(), tr("Повторить"), [vpn = QPointer(vpn)] {
                                    if (vpn)
                                        DetachedTask::start(vpn->updateIpInfo(), QStringLiteral("IP"));
                                });
    } else {
        self->_pages.showNotice(tr("IP адрес обновлен: ") + ip, VpnColors::successStrong, 2s);
    }
}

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
