#pragma once

#include <optional>

#include <QCoroTask>
#include <QList>
#include <QObject>

#include "models/ServerModel.h"
#include "services/PingService.h"

class AuthService;
class StorageService;

// The observable holder of the user's servers: the list in stored order, the selected
// server and two busy flags. changed() follows every change; after dispose() nobody is
// notified. Measured pings live in memory until the list is next saved. Runs on the event
// loop; the services must outlive it, and the holder may go while a measurement runs.
class ServerProvider : public QObject
{
    Q_OBJECT

public:
    // Starts loading the stored list (and measuring it) without waiting.
    ServerProvider(StorageService &storage, AuthService &auth, PingService ping = PingService(),
                   QObject *parent = nullptr);

    const QList<ServerModel> &servers() const { return _servers; }
    const std::optional<ServerModel> &selectedServer() const { return _selectedServer; }
    bool hasServers() const { return !_servers.isEmpty(); }
    bool isLoading() const { return _isLoading; }
    bool isPinging() const { return _isPinging; }

    // Fetches the subscription again, then re-reads the stored list.
    QCoro::Task<> refreshServers();
    // Not persisted: after a restart the first stored server is selected.
    void selectServer(ServerModel server);
    QCoro::Task<> measurePingForAllServers();
    // Measures first when no server has a ping.
    QCoro::Task<> selectFastestServer();
    // Servers with a ping by ping, then the others in stored order.
    QList<ServerModel> getSortedByPing() const;
    // Favourites first; within each group by ping, servers without one last.
    QList<ServerModel> getSortedWithFavorites() const;
    // By region, compared by character code.
    QList<ServerModel> getSortedByName() const;
    // Flips the mark of the listed server with the same id and stores the list.
    void toggleFavorite(const ServerModel &server);
    void dispose() { _disposed = true; }

    // Resolves once the loading started at creation has finished.
    QCoro::Task<> loaded();

signals:
    void changed();

private:
    QCoro::Task<> _loadServers();
    void notify();

    StorageService &_storage;
    AuthService &_auth;
    PingService _ping;
    QList<ServerModel> _servers;
    std::optional<ServerModel> _selectedServer;
    bool _isLoading = false;
    bool _isPinging = false;
    bool _loaded = false;
    bool _disposed = false;
};
