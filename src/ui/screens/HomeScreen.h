#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include <QCoroTask>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "models/VpnStatus.h"

class ConnectButton;
class ConnectionKeeper;
class Pages;
class QBoxLayout;
class QFrame;
class QGraphicsOpacityEffect;
class QLabel;
class QPushButton;
class QStackedWidget;
class ServerModel;
class ServerProvider;
class SettingsService;
class VpnProvider;

// The one-button connect tab: connection state (with what the health checks found: a
// server out of reach, with the way to the fastest other one, or no network), the connect button, the chosen server
// with a shortcut to the fastest one, time and real download speed while connected, the
// public IP with its location, and shortcuts to the server list and the settings.
// Redraws on every notification of the connection, server and settings holders, and
// once a second.
class HomeScreen : public QWidget
{
    Q_OBJECT

public:
    HomeScreen(VpnProvider &connection, ServerProvider &servers, SettingsService &settings, ConnectionKeeper &keeper,
               Pages &pages, QWidget *parent = nullptr);

    // Bytes per second as "{n} KB/s", or "{x.y} MB/s" from 1,000 KB/s.
    static QString formatSpeed(qint64 bytesPerSecond);

    // The connection's real duration, as the holder keeps it; zero when not connected.
    std::chrono::seconds connectionTime() const;
    QString speedText() const { return _speedText; }
    void tick();
    void redraw();
    void onConnectPressed();
    void openServerList();
    void openSettings();
    void switchToFastestServer();

private:
    static QCoro::Task<> _refreshIp(QPointer<HomeScreen> self);
    QWidget *buildHeader();
    QWidget *buildStatusCard();
    // The connected look for `current`, else the idle or connecting one.
    void redrawStatusCard(const std::optional<ServerModel> &current, VpnStatus status);
    // A connection that does not carry traffic: `unreachable` server, else no network.
    void redrawTroubleCard(const ServerModel &current, bool unreachable);
    QWidget *buildServerCard();
    QWidget *buildStatistics();
    QWidget *buildIpCard();
    QWidget *buildQuickActions();

    VpnProvider &_vpn;
    ServerProvider &_servers;
    SettingsService &_settings;
    ConnectionKeeper &_keeper;
    Pages &_pages;
    QTimer _ticker;
    QString _speedText = QStringLiteral("0 KB/s");

    QString _statusShown; // what the status card shows, to redraw it only when that changes
    QFrame *_statusCard = nullptr;
    QStackedWidget *_statusLooks = nullptr;
    QWidget *_statusFlagHolder = nullptr;
    QLabel *_statusRegion = nullptr;
    QLabel *_statusIdleIcon = nullptr;
    QLabel *_statusIdleText = nullptr;
    QLabel *_troubleIcon = nullptr;
    QLabel *_troubleText = nullptr;
    QLabel *_troubleDetail = nullptr;
    QPushButton *_troubleAction = nullptr;
    ConnectButton *_connect = nullptr;
    QWidget *_serverCard = nullptr;
    QLabel *_serverCaption = nullptr;
    QLabel *_serverRegion = nullptr;
    QLabel *_serverPing = nullptr;
    QPushButton *_fastest = nullptr;
    QWidget *_statistics = nullptr;
    QLabel *_timeValue = nullptr;
    QLabel *_speedValue = nullptr;
    QWidget *_ipRefresh = nullptr;
    QWidget *_ipSpinner = nullptr;
    QLabel *_ipValue = nullptr;
    QLabel *_locationValue = nullptr;
    QGraphicsOpacityEffect *_ipFade = nullptr;
    QString _shownIp;
};
