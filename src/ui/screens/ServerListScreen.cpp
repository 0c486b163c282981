#include "ui/screens/ServerListScreen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "providers/ServerProvider.h"
#include "providers/ScreenContext.h"
#include "ui/MyApp.h"
#include "ui/theme/VpnColors.h"
#include "ui/theme/VpnText.h"
#include "ui/utils/SvgIcons.h"
#include "ui/utils/Widgets.h"
#include "ui/widgets/ScrollPage.h"
#include "ui/widgets/AnimatedCard.h"
#include "ui/widgets/AppBar.h"
#include "ui/widgets/ClickableFrame.h"
#include "ui/widgets/CountryFlagIcon.h"
#include "ui/widgets/IconButton.h"
#include "ui/widgets/ProgressRing.h"
#include "utils/DetachedTask.h"

using namespace std::chrono_literals;

namespace {
QLabel *label(const QString &value, VpnText::Role role, const QColor &color = QColor())
{
    return Widgets::text(value, role, color);
}

QLabel *picture(const QString &path, const QColor &color, int size)
{
    return Widgets::icon(path, color, size);
}
struct SortChoice
{
    ServerSortMode mode;
    QString icon;
    QString label;
};
const QList<SortChoice> sortChoices = {
    {ServerSortMode::favorites, QStringLiteral("assets/icons/star.svg"), QStringLiteral("Избранные")},
    {ServerSortMode::ping, QStringLiteral("assets/icons/gauge.svg"), QStringLiteral("По пингу")},
    {ServerSortMode::name, QStringLiteral("assets/icons/arrow-down-a-z.svg"), QStringLiteral("По названию")},
};


} // namespace

ServerListScreen::ServerListScreen(MyApp &app, QWidget *parent)
    : QWidget(parent)
    , _app(app)
    , _context(app.contextFor(this))
    , _pingButton(new IconButton(QStringLiteral("assets/icons/refresh-cw.svg"), VpnColors::textPrimary,
                                 QStringLiteral("Обновить пинг")))
    , _pingSpinner(new ProgressRing(22, VpnColors::primary))
    , _sortButton(new QToolButton)
    , _body(new QStackedWidget)
    , _rows(nullptr)
{
    setObjectName(QStringLiteral("ServerListScreen"));
    setAutoFillBackground(true);
    auto *bar = new AppBar(QStringLiteral("Выбрать сервер"));
    bar->setBack([this] { _app.popPage(); });
    _pingButton->setObjectName(QStringLiteral("pingButton"));
    connect(_pingButton, &QToolButton::clicked, this,
            [this] { DetachedTask::start(_app.serverProvider().measurePingForAllServers(), QStringLiteral("ping")); });
    bar->addAction(_pingButton);
    bar->addAction(_pingSpinner);

    auto *sortBar = new QWidget;
    auto *sortRow = new QHBoxLayout(sortBar);
    sortRow->setContentsMargins(20, 12, 20, 4);
    sortRow->addWidget(label(QStringLiteral("Сортировка:"), VpnText::bodySecondary));
    _sortButton->setObjectName(QStringLiteral("sortButton"));
    _sortButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    _sortButton->setCursor(Qt::PointingHandCursor);
    _sortButton->setStyleSheet(QStringLiteral("QToolButton { border: 1px solid %1; border-radius: 10px; padding: 6px 10px; "
                                              "background: white; font-size: 14px; }")
                                   .arg(VpnColors::border.name()));
    connect(_sortButton, &QToolButton::clicked, this, [this] {
        QMenu menu(this);
        QAction *current = nullptr;
        for (const SortChoice &choice : sortChoices) {
            const bool chosen = choice.mode == _sortMode;
            QAction *action = menu.addAction(SvgIcons::qicon(choice.icon, chosen ? VpnColors::primary : VpnColors::textSecondary, 18),
                                             choice.label + (chosen ? QStringLiteral("  ✓") : QString()));
            action->setData(int(choice.mode));
            if (chosen)
                current = action;
        }
        if (QAction *picked = menu.exec(_sortButton->mapToGlobal(QPoint(0, 0)), current))
            setSortMode(ServerSortMode(picked->data().toInt()));
    });
    sortRow->addWidget(_sortButton);
    sortRow->addStretch();

    auto *empty = new QWidget;
    auto *emptyColumn = new QVBoxLayout(empty);
    emptyColumn->addStretch();
    emptyColumn->addWidget(picture(SvgIcons::server, VpnColors::textSecondary, 64), 0, Qt::AlignHCenter);
    auto *emptyText = label(QStringLiteral("Нет доступных серверов"), VpnText::bodySecondary);
    emptyText->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(emptyText);
    emptyColumn->addStretch();
    _body->addWidget(empty);

    auto *list = new QWidget;
    _rows = new QVBoxLayout(list);
    _rows->setContentsMargins(20, 8, 20, 20);
    _rows->setSpacing(10);
    auto *scroll = new ScrollPage(list);
    _body->addWidget(scroll);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(sortBar);
    layout->addWidget(_body, 1);

    // Rows are rebuilt after the event that changed the list (a row's own button may be
    // what changed it), once for the notices that came meanwhile.
    connect(&_app.serverProvider(), &ServerProvider::changed, this, [this] { _deferredRedraw.request(); });
    redraw();
}

void ServerListScreen::setSortMode(ServerSortMode mode)
{
    _sortMode = mode;
    redraw();
}

QStringList ServerListScreen::rowRegions() const
{
    QStringList regions;
    for (int i = 0; i < _rows->count(); ++i)
        if (QWidget *row = _rows->itemAt(i)->widget())
            regions << row->property("region").toString();
    return regions;
}

void ServerListScreen::redraw()
{
    ServerProvider &servers = _app.serverProvider();
    const bool pinging = servers.isPinging();
    _pingButton->setVisible(!pinging);
    _pingButton->setEnabled(!pinging);
    _pingSpinner->setVisible(pinging);
    for (const SortChoice &choice : sortChoices) {
        if (choice.mode != _sortMode)
            continue;
        _sortButton->setText(choice.label);
        _sortButton->setIcon(SvgIcons::qicon(choice.icon, VpnColors::primary, 18));
        _sortButton->setAccessibleName(QStringLiteral("Сортировка: ") + choice.label);
    }

    QList<ServerModel> rows;
    switch (_sortMode) {
    case ServerSortMode::favorites:
        rows = servers.getSortedWithFavorites();
        break;
    case ServerSortMode::ping:
        rows = servers.getSortedByPing();
        break;
    case ServerSortMode::name:
        rows = servers.getSortedByName();
        break;
    }
    while (QLayoutItem *item = _rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    _body->setCurrentIndex(rows.isEmpty() ? 0 : 1);
    const std::optional<ServerModel> &selected = servers.selectedServer();
    // Rows enter once, when the page opens; later redraws do not replay it.
    const bool entering = !_entered && !rows.isEmpty();
    for (int index = 0; index < rows.size(); ++index) {
        QWidget *row = buildRow(rows[index], selected && selected->id() == rows[index].id());
        if (entering && index < 20) {
            auto *card = new AnimatedCard(row, std::chrono::milliseconds(index * 50));
            card->setProperty("region", rows[index].region());
            row = card;
        }
        _rows->addWidget(row);
    }
    _rows->addStretch();
    _entered = _entered || entering;
}

QWidget *ServerListScreen::buildRow(const ServerModel &server, bool selected)
{
    auto *row = new ClickableFrame([this, server] {
        _app.serverProvider().selectServer(server);
        _app.popPage();
    });
    row->setObjectName(QStringLiteral("serverRow"));
    row->setProperty("region", server.region());
    row->setAccessibleName(server.region());
    row->setProperty("look", selected ? "chosen" : "plain"); // the application's style sheet draws it
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(14, 12, 10, 12);
    layout->setSpacing(10);
    layout->addWidget(picture(SvgIcons::server, selected ? VpnColors::primary : VpnColors::textSecondary, 24));

    auto *lines = new QVBoxLayout;
    lines->setSpacing(2);
    auto *first = new QHBoxLayout;
    first->setSpacing(6);
    const std::optional<QString> flag = server.effectiveFlagEmoji();
    if (flag || server.country_code())
        first->addWidget(new CountryFlagIcon(flag, server.country_code(), 20));
    auto *region = label(server.region(), VpnText::labelLarge);
    region->setObjectName(QStringLiteral("rowRegion"));
    first->addWidget(region, 1);
    if (server.is_favorite())
        first->addWidget(picture(QStringLiteral("assets/icons/star-filled.svg"), VpnColors::warning, 14));
    auto *second = new QHBoxLayout;
    second->setSpacing(6);
    second->addWidget(label(server.address(), VpnText::bodySmall));
    if (server.ping()) {
        const QColor color = VpnColors::latencyColor(server.ping());
        second->addWidget(label(QStringLiteral("•"), VpnText::bodySmall));
        second->addWidget(picture(QStringLiteral("assets/icons/gauge.svg"), color, 14));
        auto *ping = label(QStringLiteral("%1ms").arg(*server.ping()), VpnText::bodySmall, color);
        ping->setObjectName(QStringLiteral("rowPing"));
        second->addWidget(ping);
    }
    second->addStretch();
    lines->addLayout(first);
    lines->addLayout(second);
    layout->addLayout(lines, 1);

    const bool favourite = server.is_favorite();
    auto *star = new IconButton(favourite ? QStringLiteral("assets/icons/star-filled.svg") : QStringLiteral("assets/icons/star.svg"),
                                favourite ? VpnColors::warning : VpnColors::textSecondary,
                                favourite ? QStringLiteral("Удалить из избранного") : QStringLiteral("Добавить в избранное"), 22);
    star->setObjectName(QStringLiteral("favoriteButton"));
    connect(star, &QToolButton::clicked, this, [this, server] { _app.serverProvider().toggleFavorite(server); });
    layout->addWidget(star);
    if (selected) {
        auto *check = picture(QStringLiteral("assets/icons/circle-check.svg"), VpnColors::primary, 22);
        check->setObjectName(QStringLiteral("selectedMark"));
        layout->addWidget(check);
    }
    return row;
}
