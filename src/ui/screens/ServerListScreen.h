#pragma once

#include <QWidget>

#include "models/ServerSortMode.h"

class IconButton;
class Pages;
class ProgressRing;
class QLabel;
class QLineEdit;
class QMenu;
class QStackedWidget;
class QToolButton;
class ServerListModel;
class ServerListView;
class ServerProvider;
class VpnProvider;
class ServerSortFilterModel;

// The page the home screen opens to choose a server: a search over region and country,
// three orders (favourites first, by latency, by name; favourites each time it opens),
// favourite stars, a latency re-measure, and it closes as soon as a server is picked.
class ServerListScreen : public QWidget
{
    Q_OBJECT

public:
    // `connection` may be null (no connection to move when a server is picked).
    ServerListScreen(ServerProvider &servers, VpnProvider *connection, Pages &pages, QWidget *parent = nullptr);

    ServerSortMode sortMode() const;
    void setSortMode(ServerSortMode mode);
    // The regions of the rows, top to bottom.
    QStringList rowRegions() const;
    QMenu *sortMenu() const { return _sortMenu; }
    QToolButton *sortButton() const { return _sortButton; }
    QLineEdit *searchField() const { return _search; }
    ServerListView *list() const { return _list; }
    void redraw();

private:
    void choose(const QString &id);

    ServerProvider &_servers;
    VpnProvider *_vpn;
    Pages &_pages;
    ServerListModel *_model;
    ServerSortFilterModel *_ordered;
    IconButton *_pingButton;
    ProgressRing *_pingSpinner;
    QToolButton *_sortButton;
    QMenu *_sortMenu;
    QLineEdit *_search;
    QStackedWidget *_body;
    QLabel *_emptyText;
    ServerListView *_list;
};
