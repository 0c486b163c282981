#pragma once

#include <QWidget>

class AuthProvider;
class IconButton;
class Pages;
class QLabel;
class QStackedWidget;
class ServerListModel;
class ServerListView;
class ServerProvider;
class VpnProvider;

// The servers tab: the list in stored order, which server is selected and which is
// connected; placeholders while loading, an empty state, refresh from the subscription
// (the bar's button, F5; a notice when it fails). While a connect or disconnect runs the
// rows are dimmed and ignore taps; while connected a row picked switches servers. A key
// the service no longer accepts is said, with the way to sign in with another.
class ServersScreen : public QWidget
{
    Q_OBJECT

public:
    ServersScreen(ServerProvider &servers, VpnProvider &connection, AuthProvider &auth, Pages &pages,
                  QWidget *parent = nullptr);

    enum class Body { loading, empty, list };
    Body body() const;
    IconButton *refreshButton() const { return _refresh; }
    ServerListView *list() const { return _list; }
    void redraw();

private:
    ServerProvider &_servers;
    VpnProvider &_vpn;
    AuthProvider &_auth;
    Pages &_pages;
    ServerListModel *_model;
    IconButton *_refresh;
    QStackedWidget *_body;
    ServerListView *_list;
    QLabel *_switchHint = nullptr;
    QWidget *_keyNotice = nullptr;
};
