#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include <QCoroTask>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "ui/screens/home/HomeState.h"

class AuthProvider;
class ConnectButton;
class ConnectionCard;
class ConnectionKeeper;
class Pages;
class ProtectionCard;
class ProtectionProvider;
class PublicAddressProvider;
class ServerCard;
class ServerProvider;
class SettingsService;
class StatisticsRow;
class StatusCard;
class VpnProvider;

// The one-button connect tab: connection state (with what the health checks found: a
// server out of reach, with the way to the fastest other one, or no network), the connect button, the chosen server
// with a shortcut to the fastest one, time and real download speed while connected, the
// public IP with its location, and shortcuts to the server list and the settings.
// Built from cards (ui/screens/home/), each drawn from its part of one HomeState computed
// from the holders on each of their notifications and once a second.
class HomeScreen : public QWidget
{
    Q_OBJECT

public:
    HomeScreen(VpnProvider &connection, ServerProvider &servers, SettingsService &settings, ConnectionKeeper &keeper,
               AuthProvider &auth, PublicAddressProvider &address, Pages &pages, QWidget *parent = nullptr);

    // Bytes per second as "{n} КБ/с", or "{x.y} МБ/с" from 1,000 КБ/с (in the interface's language).
    static QString formatSpeed(qint64 bytesPerSecond);

    // The connection's real duration, as the holder keeps it; zero when not connected.
    std::chrono::seconds connectionTime() const;
    void tick();
    void redraw();
    void onConnectPressed();
    void openServerList();
    void openSettings();
    void switchToFastestServer();
    // The kill switch's state, where the system has it: a block that holds without a
    // connection is said, with the ways back. Must outlive the screen.
    void attachProtection(ProtectionProvider *protection);

private:
    static QCoro::Task<> _refreshIp(QPointer<HomeScreen> self);
    QWidget *buildHeader();

    VpnProvider &_vpn;
    ServerProvider &_servers;
    SettingsService &_settings;
    ConnectionKeeper &_keeper;
    AuthProvider &_auth;
    PublicAddressProvider &_address;
    Pages &_pages;
    QTimer _ticker;
    qint64 _speed = 0; // the download speed at the last tick, bytes per second

    std::optional<HomeState> _shown; // what the cards show
    StatusCard *_statusCard = nullptr;
    ConnectButton *_connect = nullptr;
    ServerCard *_serverCard = nullptr;
    StatisticsRow *_statistics = nullptr;
    ConnectionCard *_connection = nullptr;
    ProtectionCard *_protectionCard = nullptr;
    ProtectionProvider *_protection = nullptr;
};
