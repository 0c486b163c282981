#pragma once

#include <QWidget>

class IconButton;
class QLabel;
class QStackedWidget;
class ServerListModel;
class ServerListView;
class ServerProvider;
class VpnProvider;

// The servers tab: the list in stored order, which server is selected and which is
// connected; placeholders while loading, an empty state, refresh from the subscription
// (the bar's button, F5). While a connection is up or being set up the rows are dimmed
// (the connected one excepted) and ignore taps.
class ServersScreen : public QWidget
{
    Q_OBJECT

public:
    ServersScreen(ServerProvider &servers, VpnProvider &connection, QWidget *parent = nullptr);

    enum class Body { loading, empty, list };
    Body body() const;
    IconButton *refreshButton() const { return _refresh; }
    ServerListView *list() const { return _list; }
    void redraw();

private:
    ServerProvider &_servers;
    VpnProvider &_vpn;
    ServerListModel *_model;
    IconButton *_refresh;
    QStackedWidget *_body;
    ServerListView *_list;
    QLabel *_switchHint = nullptr;
};
