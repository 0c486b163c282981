#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include <QColor>
#include <QList>
#include <QStringList>
#include <QWidget>

class AuthProvider;
class PublicAddressProvider;
class QFrame;
class QLabel;
class QStackedWidget;
class QVBoxLayout;
class ServerModel;
class ServerProvider;
class TunnelHealth;
class VpnProvider;

// The status tab: one card for the connection's state and, while connected, the server,
// the public address, the measured latency, the account's traffic and the session time,
// with the last health check of the tunnel. Only reads; redraws on every notification of
// the connection, sign-in and health holders.
class StatusScreen : public QWidget
{
    Q_OBJECT

public:
    StatusScreen(AuthProvider &auth, VpnProvider &connection, ServerProvider &servers, TunnelHealth &health,
                 PublicAddressProvider &address, QWidget *parent = nullptr);

    // The current server's measured latency, "—" when none is measured.
    static QString pingText(const std::optional<ServerModel> &server);

    void redraw();
    // "Проверка соединения: {time}, {ms} ms", or the failure in place of the figure.
    QString healthText() const;

private:
    struct InfoCard
    {
        QString title;
        QString icon;
        QColor color;
        QString value;
        QString second; // a caption under the value, when any
    };
    QLabel *addInfoCard(const InfoCard &card);

    AuthProvider &_auth;
    VpnProvider &_vpn;
    ServerProvider &_servers;
    TunnelHealth &_health;
    PublicAddressProvider &_address;
    QFrame *_card;
    QLabel *_cardIcon;
    QLabel *_heading;
    QLabel *_detail;
    QLabel *_healthLine;
    QStackedWidget *_below;
    QVBoxLayout *_infoCards;
    QString _shownLook;
    QStringList _shownCards; // the titles of the information cards shown
    QList<QLabel *> _cardValues;
};
