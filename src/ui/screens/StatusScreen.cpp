/*
 * Turns the state of five holders into one status card and, while connected, a column of
 * information cards. Each holder's change signal leads to redraw, which reads everything again, so
 * no signal has to say what changed. Since that can happen every second, redraw compares what it
 * would show with _shownLook and _shownCards and leaves styles and card widgets alone when they
 * match, setting texts only. A change of look clears _shownCards first, which forces the
 * information cards to be rebuilt in the new colours.
 */
#include "ui/screens/StatusScreen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "providers/AuthProvider.h"
#include "providers/PublicAddressProvider.h"
#include "providers/ServerProvider.h"
#include "providers/TunnelHealth.h"
#include "providers/VpnProvider.h"
#include "ui/theme/Looks.h"
#include "ui/theme/VpnColors.h"
#include "ui/theme/VpnRadius.h"
#include "ui/theme/VpnSpacing.h"
#include "ui/theme/VpnText.h"
#include "ui/utils/DurationText.h"
#include "ui/utils/SvgIcons.h"
#include "ui/utils/TrafficText.h"
#include "ui/utils/Widgets.h"
#include "ui/widgets/ScrollPage.h"
#include "ui/widgets/AppBar.h"
#include "ui/utils/LatencyText.h"

namespace {
constexpr auto tx = translatedBy<StatusScreen>;

// Half the size serves as both the icon's size and the corner radius, which makes the background a
// circle: at 40 the icon is 20 and the radius 20. The colour is written with its alpha (HexArgb),
// as a plain name() would drop the opacity and give a solid disc.
QLabel *roundIcon(const QString &path, const QColor &color, int size)
{
    auto *result = new QLabel;
    result->setFixedSize(size, size);
    result->setAlignment(Qt::AlignCenter);
    result->setPixmap(SvgIcons::icon(path, color, size / 2));
    result->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;")
                              .arg(VpnColors::withOpacity(color, 0.12).name(QColor::HexArgb))
                              .arg(size / 2));
    return result;
}

// What the status card shows for one state. The first three fields make up the key that decides on
// restyling; heading and detail are outside it and are set on every redraw.
struct Look
{
    QColor background;
    QString icon;
    QColor color;
    QString heading;
    QString detail;
};
} // namespace

StatusScreen::StatusScreen(AuthProvider &auth, VpnProvider &connection, ServerProvider &servers,
                           TunnelHealth &health, PublicAddressProvider &address, QWidget *parent)
    : QWidget(parent)
    , _auth(auth)
    , _vpn(connection)
    , _servers(servers)
    , _health(health)
    , _address(address)
    , _card(new QFrame)
    , _cardIcon(new QLabel)
    , _heading(Widgets::paragraph(QString(), VpnText::headlineSmall))
    , _detail(Widgets::paragraph(QString(), VpnText::bodySecondary))
    , _healthLine(Widgets::paragraph(QString(), VpnText::caption))
    , _below(new QStackedWidget)
{
    setObjectName(QStringLiteral("StatusScreen"));
    _card->setObjectName(QStringLiteral("statusCard"));
    _card->setProperty("card", true);
    auto *cardRow = new QHBoxLayout(_card);
    cardRow->setContentsMargins(VpnSpacing::xl, VpnSpacing::xl, VpnSpacing::xl, VpnSpacing::xl);
    cardRow->setSpacing(VpnSpacing::lg);
    _cardIcon->setFixedSize(56, 56);
    _cardIcon->setAlignment(Qt::AlignCenter);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(VpnSpacing::xs);
    lines->addWidget(Widgets::paragraph(tx(QT_TR_NOOP("Статус подключения")), VpnText::bodySmall));
    QFont bold = _heading->font();
    bold.setWeight(QFont::Bold);
    _heading->setFont(bold);
    _heading->setObjectName(QStringLiteral("statusHeading"));
    _detail->setObjectName(QStringLiteral("statusDetail"));
    lines->addWidget(_heading);
    lines->addWidget(_detail);
    _healthLine->setObjectName(QStringLiteral("healthLine"));
    _healthLine->setWordWrap(true);
    lines->addWidget(_healthLine);
    cardRow->addWidget(_cardIcon, 0, Qt::AlignTop);
    cardRow->addLayout(lines, 1);

    // Disconnected, the card alone says so: nothing below it.
    auto *notConnected = new QWidget;
    auto *info = new QWidget;
    auto *infoColumn = new QVBoxLayout(info);
    infoColumn->setContentsMargins(VpnSpacing::none, VpnSpacing::sm, VpnSpacing::none, VpnSpacing::none);
    infoColumn->setSpacing(VpnSpacing::row);
    infoColumn->addWidget(Widgets::paragraph(tx(QT_TR_NOOP("Информация о подключении")), VpnText::titleSection));
    // The initialiser list leaves this pointer unset and redraw uses it, so it must be created
    // before the connections and the look callback below.
    _infoCards = new QVBoxLayout;
    _infoCards->setSpacing(VpnSpacing::row);
    infoColumn->addLayout(_infoCards);
    infoColumn->addStretch();
    // The order of these two calls gives the page numbers that redraw relies on: 0 is the empty
    // page, 1 the information.
    _below->addWidget(notConnected);
    _below->addWidget(info);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(VpnSpacing::xl, VpnSpacing::lg, VpnSpacing::xl, VpnSpacing::xxl);
    column->setSpacing(VpnSpacing::lg);
    column->addWidget(_card);
    column->addWidget(_below);
    column->addStretch();
    Widgets::fillPage(this, new AppBar(tx(QT_TR_NOOP("Статус"))), content);

    connect(&_vpn, &VpnProvider::changed, this, &StatusScreen::redraw);
    connect(&_auth, &AuthProvider::changed, this, &StatusScreen::redraw);
    connect(&_servers, &ServerProvider::changed, this, &StatusScreen::redraw);
    connect(&_health, &TunnelHealth::changed, this, &StatusScreen::redraw);
    connect(&_address, &PublicAddressProvider::changed, this, &StatusScreen::redraw);
    // The status card's key holds its colours; the info cards are built again.
    Looks::follow(this, [this] {
        // While connected there are at least four cards, so an empty list cannot match their
        // titles and redraw goes on to rebuild them. While not connected there are no cards and
        // nothing to recolour.
        _shownCards.clear();
        redraw();
    });
}

QString StatusScreen::healthText() const
{
    const std::optional<TunnelHealth::Check> &check = _health.lastCheck();
    if (!check)
        return tr("Проверка соединения: ожидается");
    const QString time = check->at.toString(QStringLiteral("HH:mm:ss"));
    // A figure and its unit stay on one line.
    const QString outcome = check->result.ok ? LatencyText::of(check->result.milliseconds).replace(u' ', QChar(0x00A0))
                                             : check->result.failure;
    // Both texts go in through one arg() call, so a "%1" inside a failure text is not taken for a
    // placeholder. A good check at 14:05:09 whose latency reads "84 ms" ends in "14:05:09, 84 ms";
    // a failed one has its failure text after the time.
    return tr("Проверка соединения: %1, %2").arg(time, outcome);
}

QString StatusScreen::pingText(const std::optional<ServerModel> &server)
{
    // No server and a server without a measurement give the same dash, so callers need not check
    // for either.
    if (!server || !server->ping())
        return QStringLiteral("—");
    return LatencyText::of(*server->ping());
}

void StatusScreen::redraw()
{
    VpnProvider &vpn = _vpn;
    const std::optional<ServerModel> server = vpn.currentServer();
    Look look;
    switch (vpn.status()) {
    case VpnStatus::disconnected:
        look = {VpnColors::surface(), SvgIcons::info, VpnColors::textSecondary(), tr("VPN не подключён"),
                tr("Подключитесь к серверу, чтобы увидеть статистику")};
        break;
    case VpnStatus::connecting:
        look = {VpnColors::statusInfoBg(), QStringLiteral("assets/icons/refresh-ccw.svg"), VpnColors::info(),
                tr("Подключение..."), tr("Устанавливаем защищённое соединение")};
        break;
    // Being connected does not settle the look: the tunnel's health chooses among four. The last
    // branch takes whatever state is not named above it and shows success, so a new health state
    // that is not good news needs a branch of its own.
    case VpnStatus::connected:
        if (_health.state() == TunnelHealth::State::serverUnreachable)
            look = {VpnColors::withOpacity(VpnColors::warning(), 0.10), QStringLiteral("assets/icons/circle-alert.svg"),
                    VpnColors::warning(), tr("Сервер недоступен"),
                    server ? tr("Сервер: ") + server->region() : QString()};
        else if (_health.state() == TunnelHealth::State::noNetwork)
            look = {VpnColors::withOpacity(VpnColors::warningMuted(), 0.10), QStringLiteral("assets/icons/cloud-off.svg"),
                    VpnColors::warningMuted(), tr("Нет подключения к интернету"), tr("Ожидание сети...")};
        else if (_health.state() == TunnelHealth::State::unknown)
            look = {VpnColors::statusInfoBg(), QStringLiteral("assets/icons/refresh-ccw.svg"), VpnColors::info(),
                    tr("Проверка соединения..."), server ? tr("Сервер: ") + server->region() : QString()};
        else
            look = {VpnColors::statusSuccessBg(), QStringLiteral("assets/icons/circle-check.svg"), VpnColors::success(),
                    tr("VPN подключён"),
                    server ? tr("Сервер: ") + server->region() : tr("Защищённый трафик активен")};
        break;
    case VpnStatus::disconnecting:
        look = {VpnColors::statusInfoBg(), QStringLiteral("assets/icons/refresh-ccw.svg"), VpnColors::info(),
                tr("Отключение..."), tr("Завершаем соединение")};
        break;
    // The failure is optional, so a general text stands in when the holder gives none.
    case VpnStatus::error:
        look = {VpnColors::statusDangerBg(), QStringLiteral("assets/icons/circle-alert.svg"), VpnColors::danger(),
                tr("Ошибка подключения"),
                vpn.failure() ? vpn.failure()->userText() : tr("Неизвестная ошибка")};
        break;
    }
    // The holder speaks every second while connected: styles (which repolish) and cards
    // change only when what they show does.
    const QString lookKey = look.background.name(QColor::HexArgb) + look.icon + look.color.name(QColor::HexArgb);
    // Connecting, disconnecting and a connection still being checked share background, icon and
    // colour. Passing from one to another therefore leaves the key as it was, and only the texts
    // below change. Going from disconnected to connecting changes the icon path, so the key
    // differs and the card is restyled.
    if (lookKey != _shownLook) {
        _shownLook = lookKey;
        Looks::restyle(_card, QStringLiteral("QFrame#statusCard { background: %1; }").arg(look.background.name(QColor::HexArgb)));
        _cardIcon->setPixmap(SvgIcons::icon(look.icon, look.color, 28));
        _cardIcon->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;") // a circle
                                     .arg(VpnColors::withOpacity(look.color, 0.15).name(QColor::HexArgb))
                                     .arg(_cardIcon->width() / 2));
    }
    // Outside the key check on purpose of the rule above: texts can change while the look stays
    // the same.
    _heading->setText(look.heading);
    _detail->setText(look.detail);

    const bool connected = vpn.status() == VpnStatus::connected;
    _healthLine->setVisible(connected);
    if (connected)
        _healthLine->setText(healthText());
    _below->setCurrentIndex(connected ? 1 : 0);
    QList<InfoCard> cards;
    if (connected) {
        const std::optional<UserModel> &user = _auth.user();
        // With nobody signed in, or an empty figure on the account, the card shows zero traffic
        // instead of a blank.
        const QString traffic = TrafficText::of(user && !user->trafficUsed().isEmpty() ? user->trafficUsed() : QStringLiteral("0 B"));
        cards.append({tr("Сервер"), SvgIcons::server, VpnColors::primary(),
                      server ? server->region() : tr("Не выбран"), QString()});
        cards.append({tr("IP адрес"), SvgIcons::globe, VpnColors::textPrimary(), IpInfo::shown(_address.ipInfo().ip()),
                      tr("Ваш текущий IP адрес")});
        // The latest measurement of the server, which the list holds.
        std::optional<ServerModel> measured = server;
        // An entry without a ping is passed over, so the current server's own figure stays when
        // the list has nothing better. If it has none and the list holds 84 for the same id, 84 is
        // shown. The loop does not stop at a match, so the last measured entry with that id wins.
        if (server)
            for (const ServerModel &listed : _servers.servers())
                if (listed.id() == server->id() && listed.ping())
                    measured = listed;
        // Beside it, the server's last figure through the tunnel, when one was measured.
        QString ping = pingText(measured);
        // Three outcomes: nothing is added when there is no server or no tunnel measurement, the
        // latency is added when the tunnel worked, and a note that it did not work otherwise.
        if (const std::optional<RealDelay> real = server ? _servers.realDelay(server->id()) : std::nullopt)
            ping += real->works() ? tr(" · %1 через туннель").arg(LatencyText::of(real->milliseconds))
                                  : tr(" · туннель не работал");
        cards.append({tr("Пинг"), QStringLiteral("assets/icons/gauge.svg"), VpnColors::textPrimary(), ping,
                      tr("Задержка до сервера")});
        cards.append({tr("Использованный трафик"), QStringLiteral("assets/icons/database.svg"), VpnColors::primary(),
                      traffic, tr("Общий использованный трафик")});
        // This card and the next exist only while their value does. When one appears or goes, the
        // list of titles changes, and that triggers the rebuild below.
        if (const std::optional<CoreVersion> core = vpn.coreVersion())
            cards.append({tr("Ядро"), QStringLiteral("assets/icons/server.svg"), VpnColors::textPrimary(), core->text(),
                          tr("Программа, которая ведёт соединение")});
        if (const auto duration = vpn.connectionDuration())
            cards.append({tr("Длительность сессии"), QStringLiteral("assets/icons/clock.svg"),
                          VpnColors::textPrimary(), DurationText::clock(*duration), tr("Время с момента подключения")});
    }
    QStringList titles;
    for (const InfoCard &card : cards)
        titles << card.title;
    // Same titles in the same order mean the same cards, so each value goes into the label at its
    // own index. Only `value` is refreshed on this path: an icon, colour or caption that changed
    // under an unchanged title would not reach the screen. After a disconnection the list is
    // empty, differs from the old one and so clears the column.
    if (titles == _shownCards) {
        for (qsizetype i = 0; i < cards.size(); ++i)
            _cardValues[i]->setText(cards[i].value);
        return;
    }
    while (QLayoutItem *item = _infoCards->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The labels died with their frames just above, so these pointers must go before new ones are
    // added.
    _cardValues.clear();
    // Appended in the order of `cards`, which keeps index i the same in both lists for the next
    // refresh.
    for (const InfoCard &card : cards)
        _cardValues.append(addInfoCard(card));
    _shownCards = titles;
}

// Adds one card to the end of the column and returns its value label, the one part redraw updates
// later. The label belongs to the frame, so the pointer is good until that frame is deleted.
QLabel *StatusScreen::addInfoCard(const InfoCard &card)
{
    auto *frame = new QFrame;
    frame->setObjectName(QStringLiteral("infoCard"));
    frame->setProperty("card", true);
    frame->setProperty("title", card.title);
    auto *row = new QHBoxLayout(frame);
    row->setContentsMargins(VpnSpacing::lg, VpnSpacing::inset, VpnSpacing::lg, VpnSpacing::inset);
    row->setSpacing(VpnSpacing::inset);
    row->addWidget(roundIcon(card.icon, card.color, 40), 0, Qt::AlignTop);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(VpnSpacing::xxs);
    lines->addWidget(Widgets::paragraph(card.title, VpnText::bodySmall));
    auto *valueLabel = Widgets::paragraph(card.value, VpnText::labelLarge);
    valueLabel->setObjectName(QStringLiteral("infoValue"));
    QFont bold = valueLabel->font();
    bold.setWeight(QFont::Bold);
    valueLabel->setFont(bold);
    // Lets the user select a value, such as the address, and copy it.
    valueLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lines->addWidget(valueLabel);
    // The server card has no caption; skipping the label avoids an empty line and its spacing.
    if (!card.second.isEmpty())
        lines->addWidget(Widgets::paragraph(card.second, VpnText::caption));
    row->addLayout(lines, 1);
    _infoCards->addWidget(frame);
    return valueLabel;
}
