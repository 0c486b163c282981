#pragma once

#include <QAbstractListModel>
#include <QList>

#include <QHash>

#include "models/RealDelay.h"
#include "models/ServerModel.h"

class ServerProvider;
class VpnProvider;

// The server holder's list as rows in stored order, for the views of the servers tab and
// the server list page. Follows the holder's notices: a list with the same servers in
// the same order changes only the rows whose look changed, any other list resets the
// model. With a connection holder, the row of the connected server says so. The holders
// must outlive the model.
class ServerListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        RegionRole,      // QString, also Qt::DisplayRole
        FlagEmojiRole,   // QString, empty when none
        CountryCodeRole, // QString: the given code, else the one the flag emoji spells; empty when none
        CountryNameRole, // QString: the English name of the country, empty when unknown
        HostRole,        // QString: the server's address
        LatencyRole,     // int milliseconds, invalid when not measured
        QualityRole,     // int: PingQuality
        FavoriteRole,    // bool
        SelectedRole,    // bool
        ConnectedRole,   // bool
        StoredOrderRole, // int: the row in stored order
        RealDelayRole,   // int milliseconds through the tunnel, invalid unless measured working
        WorksRole,       // bool: false when the tunnel was measured failing; invalid unless measured
        RealDelayReasonRole, // QString: why the tunnel failed, empty otherwise
        UnsupportedRole, // bool: the core the client runs cannot carry this server
    };

    explicit ServerListModel(ServerProvider &servers, VpnProvider *connection = nullptr, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The listed server of a row, as the holder holds it now.
    const ServerModel &server(int row) const { return _rows.at(row); }
    ServerProvider &provider() const { return _servers; }

    // The row's latency for the order "by latency": the real delay where it was measured
    // working, else the TCP figure; unmeasured rows after those, failing ones last.
    qint64 latencyRank(int row) const;

    // The connection's state as the rows show it: which server is connected, if any.
    QString connectedId() const { return _connectedId; }

private:
    void follow();
    void takeDelays(); // the holder's real delays for the rows held
    QString connectedNow() const;

    ServerProvider &_servers;
    VpnProvider *_connection;
    QList<ServerModel> _rows;
    QHash<QString, RealDelay> _delays; // the real delays the rows show, by server id
    QString _selectedId;
    QString _connectedId;
};
