/*
 * Shows the servers as a list that can be searched and sorted, and hands on the one picked. Rows
 * pass from ServerProvider through ServerListModel to ServerSortFilterModel, which holds both the
 * order and the search text, and the view shows the result. What surrounds the list is brought
 * into line by redraw(): the ping button or its spinner, the face of the sort button, and the list
 * or the empty page. It has to run after a change in the provider, the search text or the order,
 * and it reads those states rather than being told what changed.
 */
#include "ui/screens/ServerListScreen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "providers/ServerListModel.h"
#include "providers/ServerProvider.h"
#include "providers/ServerSortFilterModel.h"
#include "ui/Pages.h"
#include "ui/theme/Looks.h"
#include "ui/theme/VpnColors.h"
#include "ui/theme/VpnRadius.h"
#include "ui/theme/VpnSpacing.h"
#include "ui/theme/VpnText.h"
#include "ui/utils/ServerChoice.h"
#include "ui/utils/SvgIcons.h"
#include "ui/utils/Widgets.h"
#include "ui/widgets/AnimatedCard.h"
#include "ui/widgets/AppBar.h"
#include "ui/widgets/IconButton.h"
#include "ui/widgets/RealDelayBar.h"
#include "ui/widgets/ProgressRing.h"
#include "ui/widgets/ServerItemDelegate.h"
#include "ui/widgets/ServerListView.h"
#include "utils/DetachedTask.h"

namespace {
// The label is kept as its source string and translated on each call of label(), because the table
// below is built at program start and would otherwise fix the language then. The context named in
// QT_TRANSLATE_NOOP must stay the class's name, as that is where tr() looks it up.
struct SortChoice
{
    ServerSortMode mode;
    QString icon;
    const char *source; // ServerListScreen's
    QString label() const { return ServerListScreen::tr(source); }
};
// The menu lists the modes in this order. A mode without an entry would have no menu item, and
// redraw() would leave the sort button's previous face in place.
const QList<SortChoice> sortChoices = {
    {ServerSortMode::favorites, QStringLiteral("assets/icons/star.svg"), QT_TRANSLATE_NOOP("ServerListScreen", "Избранные")},
    {ServerSortMode::ping, QStringLiteral("assets/icons/gauge.svg"), QT_TRANSLATE_NOOP("ServerListScreen", "По пингу")},
    {ServerSortMode::name, QStringLiteral("assets/icons/arrow-down-a-z.svg"), QT_TRANSLATE_NOOP("ServerListScreen", "По названию")},
};

constexpr auto tx = translatedBy<ServerListScreen>;
} // namespace

// Widgets made here without a parent get one when they are added to a layout or the stack; the two
// models and the menu are children of the screen.
ServerListScreen::ServerListScreen(ServerProvider &servers, VpnProvider *connection, Pages &pages, QWidget *parent)
    : QWidget(parent)
    , _servers(servers)
    , _vpn(connection)
    , _pages(pages)
    , _model(new ServerListModel(servers, nullptr, this))
    , _ordered(new ServerSortFilterModel(ServerSortMode::favorites, this))
    , _pingButton(new IconButton(QStringLiteral("assets/icons/refresh-cw.svg"), VpnColors::textPrimary,
                                 tx(QT_TR_NOOP("Обновить пинг"))))
    , _pingSpinner(new ProgressRing(22, VpnColors::primary))
    , _sortButton(new QToolButton)
    , _search(new QLineEdit)
    , _body(new QStackedWidget)
    , _list(new ServerListView(new ServerItemDelegate(ServerItemDelegate::Look::page)))
{
    setObjectName(QStringLiteral("ServerListScreen"));
    setAutoFillBackground(true);
    _ordered->setSourceModel(_model);

    auto *bar = new AppBar(tx(QT_TR_NOOP("Выбрать сервер")));
    bar->setBack([this] { _pages.popPage(); });
    _pingButton->setObjectName(QStringLiteral("pingButton"));
    connect(_pingButton, &QToolButton::clicked, this,
            [this] { DetachedTask::start(_servers.measurePingForAllServers(), QStringLiteral("ping")); });
    bar->addAction(_pingButton);
    bar->addAction(_pingSpinner);

    _search->setObjectName(QStringLiteral("serverSearch"));
    Looks::follow(_search, [search = _search] { search->setPlaceholderText(tr("Поиск сервера")); }, "words");
    Looks::accessibleName(_search, tx(QT_TR_NOOP("Поиск сервера")));
    _search->setClearButtonEnabled(true);
    connect(_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        // The filter goes first: redraw() counts the rows that are left to choose between the list
        // and the empty page.
        _ordered->setSearchText(text);
        redraw();
    });
    auto *searchBar = new QWidget;
    auto *searchRow = new QHBoxLayout(searchBar);
    searchRow->setContentsMargins(VpnSpacing::xl, VpnSpacing::md, VpnSpacing::xl, 0);
    searchRow->addWidget(_search);

    auto *sortBar = new QWidget;
    auto *sortRow = new QHBoxLayout(sortBar);
    sortRow->setContentsMargins(VpnSpacing::xl, VpnSpacing::md, VpnSpacing::xl, VpnSpacing::xs);
    sortRow->addWidget(Widgets::text(tx(QT_TR_NOOP("Сортировка:")), VpnText::bodySecondary));
    _sortButton->setObjectName(QStringLiteral("sortButton"));
    _sortButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    _sortButton->setCursor(Qt::PointingHandCursor);
    // The right padding of 30px keeps the caption clear of the chevron, which takes 16px plus a
    // 10px margin, 26 in all. The first two arg() calls fill %1 and %2, and the last one fills %3
    // and %4 together.
    Looks::follow(_sortButton, [button = _sortButton] {
        button->setStyleSheet(QStringLiteral("QToolButton { border: 1px solid %1; border-radius: %2px; padding: 6px 30px 6px 10px; "
                                             "background: %3; color: %4; font-size: 14px; }")
                                  .arg(VpnColors::border().name())
                                  .arg(VpnRadius::xsmall)
                                  .arg(VpnColors::surface().name(), VpnColors::textPrimary().name()));
    });
    // The chevron says that it opens a choice.
    auto *chevron = new QLabel(_sortButton);
    chevron->setObjectName(QStringLiteral("sortChevron"));
    Looks::icon(chevron, QStringLiteral("assets/icons/chevron-down.svg"), VpnColors::textSecondary, 16);
    // The chevron lies on top of the button; without this, a press on it would go to the label
    // first.
    chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *chevronRow = new QHBoxLayout(_sortButton);
    chevronRow->setContentsMargins(0, 0, 10, 0);
    chevronRow->addStretch();
    chevronRow->addWidget(chevron);
    // Opened with popup(), never exec(): an assistive technology's press action on the
    // button would otherwise wait in the menu's own event loop until the menu closed, and
    // its items could never be reached.
    _sortMenu = new QMenu(this);
    _sortMenu->setObjectName(QStringLiteral("sortMenu"));
    Looks::accessibleName(_sortMenu, tx(QT_TR_NOOP("Сортировка")));
    // A click closes the menu itself; an assistive technology's press only triggers the item.
    connect(_sortMenu, &QMenu::triggered, this, [this](QAction *picked) {
        // The mode travels in the action's data as an int, written when the menu is filled below.
        setSortMode(ServerSortMode(picked->data().toInt()));
        _sortMenu->close();
    });
    connect(_sortButton, &QToolButton::clicked, this, [this] {
        // Filled anew at each opening, so the check mark, the icon colours and the language are
        // those of the moment. clear() also deletes the old actions, so none may be kept between
        // openings.
        _sortMenu->clear();
        QAction *current = nullptr;
        for (const SortChoice &choice : sortChoices) {
            const bool chosen = choice.mode == sortMode();
            QAction *action = _sortMenu->addAction(
                SvgIcons::qicon(choice.icon, chosen ? VpnColors::primary() : VpnColors::textSecondary(), 18),
                choice.label());
            action->setData(int(choice.mode));
            action->setCheckable(true);
            action->setChecked(chosen);
            if (chosen)
                current = action;
        }
        // Given an action, popup() places the menu so that this action is at the point: the
        // current choice opens over the button's top left corner.
        _sortMenu->popup(_sortButton->mapToGlobal(QPoint(0, 0)), current);
        // The current choice is the active item: a screen reader hears of the menu through
        // it (an open menu is not among the window's children), and the arrows start there.
        _sortMenu->setActiveAction(current);
    });
    sortRow->addWidget(_sortButton);
    sortRow->addStretch();

    auto *empty = new QWidget;
    auto *emptyColumn = new QVBoxLayout(empty);
    emptyColumn->addStretch();
    emptyColumn->addWidget(Widgets::icon(SvgIcons::server, VpnColors::textSecondary, 64), 0, Qt::AlignHCenter);
    _emptyText = Widgets::text(QString(), VpnText::bodySecondary); // redraw() says which
    _emptyText->setObjectName(QStringLiteral("emptyText"));
    _emptyText->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(_emptyText);
    emptyColumn->addStretch();
    // The order of adding matters: redraw() selects by index, 0 for this empty page and 1 for the
    // list.
    _body->addWidget(empty);

    _list->setModel(_ordered);
    Looks::accessibleName(_list, tx(QT_TR_NOOP("Серверы")));
    _list->setMargins(VpnSpacing::xl, VpnSpacing::sm, VpnSpacing::xl, VpnSpacing::xl);
    connect(_list, &ServerListView::serverChosen, this, &ServerListScreen::choose);
    connect(_list, &ServerListView::favoriteToggled, this, [this](const QString &id) {
        // The view reports an id only, and the server may have left the provider since the row was
        // drawn; the click then does nothing.
        if (const std::optional<ServerModel> server = _servers.server(id))
            _servers.toggleFavorite(*server);
    });
    // The list rises into place once, when the page opens.
    _body->addWidget(new AnimatedCard(_list));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(searchBar);
    layout->addWidget(sortBar);
    layout->addWidget(new RealDelayBar(_servers));
    layout->addWidget(_body, 1);
    // Focus given to the page goes to the list, not to the search field.
    setFocusProxy(_list);

    connect(&_servers, &ServerProvider::changed, this, &ServerListScreen::redraw);
    // Hooked up last, since redraw() uses the label, the buttons and both pages of the stack made
    // above.
    Looks::follow(this, [this] { redraw(); }); // the sort button's icon
}

// The sort model is the only place where the order is kept, so the button, the menu and the rows
// cannot disagree.
ServerSortMode ServerListScreen::sortMode() const
{
    return _ordered->order();
}

// The provider does not change here and so sends no notification; the button's face has to be
// redrawn by hand.
void ServerListScreen::setSortMode(ServerSortMode mode)
{
    _ordered->setOrder(mode);
    redraw();
}

// Reads the sorted and filtered model, so the regions come in the order shown, rows hidden by the
// search are left out, and a region repeats for each of its servers.
QStringList ServerListScreen::rowRegions() const
{
    QStringList regions;
    for (int row = 0; row < _ordered->rowCount(); ++row)
        regions << _ordered->index(row, 0).data(ServerListModel::RegionRole).toString();
    return regions;
}

void ServerListScreen::choose(const QString &id)
{
    // A copy of the server, looked up at the moment of choice. If the id is no longer known, the
    // page stays open for another pick.
    const std::optional<ServerModel> server = _servers.server(id);
    if (!server)
        return;
    ServerChoice::pick(_servers, _vpn, *server);
    _pages.popPage();
}

// Works only from the present state, so it may be called at any time and repeatedly once the
// constructor has built the widgets.
void ServerListScreen::redraw()
{
    const bool pinging = _servers.isPinging();
    _pingButton->setVisible(!pinging);
    _pingButton->setEnabled(!pinging);
    _pingSpinner->setVisible(pinging);
    for (const SortChoice &choice : sortChoices) {
        if (choice.mode != sortMode())
            continue;
        _sortButton->setText(choice.label());
        _sortButton->setIcon(SvgIcons::qicon(choice.icon, VpnColors::primary(), 18));
        // The caption alone, such as "По пингу", does not tell a screen reader that it is the
        // sorting, so the prefix is added.
        _sortButton->setAccessibleName(tr("Сортировка: ") + choice.label());
    }
    // An empty list has two causes: with five servers and a search that matches none, nothing was
    // found; with no servers at all, none are available. The text is set even while the list is
    // up, ready for the switch below, which goes by the rows left after filtering.
    _emptyText->setText(_servers.hasServers() ? tr("Ничего не найдено") : tr("Нет доступных серверов"));
    _body->setCurrentIndex(_ordered->rowCount() == 0 ? 0 : 1);
}
