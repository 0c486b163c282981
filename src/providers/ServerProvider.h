#pragma once

#include <chrono>
#include <optional>

#include <QDateTime>

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>

#include "models/CoreVersion.h"
#include "models/RealDelay.h"
#include "models/ServerModel.h"
#include "services/PingService.h"

class AuthService;
class RealDelayService;
class StorageService;

// The observable holder of the user's servers: the list in stored order, the selected
// server and two busy flags. changed() follows every change; after dispose() nobody is
// notified. The list is read from the store once, at creation or when asked; after that
// it changes only through acceptServers() (every list the account side stores) and the
// user's own marks. Pings measured in this run live in memory, by server id, and survive every new
// list. Runs on the event loop; the services must outlive it, and the holder may go
// while a measurement runs.
class ServerProvider : public QObject
{
    Q_OBJECT

public:
    // With `loadAtOnce`, reads the stored list at creation and starts measuring it;
    // otherwise the list is read by loadStored() (a long list is then read after the
    // window's first frame, not before it).
    ServerProvider(StorageService &storage, AuthService &auth, PingService ping = PingService(),
                   bool loadAtOnce = true, QObject *parent = nullptr);

    const QList<ServerModel> &servers() const { return _servers; }
    const std::optional<ServerModel> &selectedServer() const { return _selectedServer; }
    // The listed server with this id.
    std::optional<ServerModel> server(const QString &id) const;
    // The fastest server other than `excludedId`, if any: among the servers whose tunnel
    // was measured working, by real delay; without such figures, by TCP latency among the
    // servers not found failing.
    std::optional<ServerModel> fastestMeasured(const QString &excludedId = QString()) const;

    // Real delays (through the core) come from `service`, which must outlive this holder;
    // after a sign-in and every new list of at most `autoMeasureLimit` servers they are
    // measured once in the background, after the TCP pass.
    void attachRealDelay(RealDelayService *service);
    RealDelayService *realDelayService() const { return _realDelay; }
    // This run's figure for the server, if measured. A failure counts for
    // `failureLifetime`, and not past a network change or a resume: after that the server
    // reads as not measured (and is a choice again).
    std::optional<RealDelay> realDelay(const QString &id) const;
    static constexpr std::chrono::minutes failureLifetime{10};
    // The core the client runs: a server whose transport or security it does not know is
    // listed as such, never measured nor chosen. Unknown: every server is taken as carried.
    void setCore(std::optional<CoreVersion> core);
    bool isSupported(const ServerModel &server) const;
    // The network changed or the machine resumed: failures measured before no longer
    // count, and the servers are measured again in the background (lists of at most
    // autoMeasureLimit).
    void noteNetworkChange();
    // A connection carries traffic through this server: a failure measured earlier goes.
    void noteCarriesTraffic(const QString &id);
    // Measures every listed server through the core (joins a measurement under way).
    QCoro::Task<> measureRealDelays();
    static constexpr int autoMeasureLimit = 300;
    bool hasServers() const { return !_servers.isEmpty(); }
    bool isLoading() const { return _isLoading; }
    bool isPinging() const { return _isPinging; }
    // selectFastestServer() measures its candidates through the core.
    bool isChoosing() const { return _isChoosing; }

    // Fetches the subscription again; its list arrives through acceptServers(). Whether
    // a fresh list came.
    QCoro::Task<bool> refreshServers();
    // A fresh list from the account side: kept as given, with this holder's favourite
    // marks and this run's pings by id; the selection stays when still listed, else the
    // first server is selected.
    void acceptServers(QList<ServerModel> fresh);
    // After a sign-out: no servers, nothing selected, no pings of this run.
    void reset();
    // Not persisted: after a restart the first stored server is selected.
    void selectServer(ServerModel server);
    QCoro::Task<> measurePingForAllServers();
    // Measures first when no server has a ping.
    QCoro::Task<> selectFastestServer();
    // The fastest server other than `excludedId` measured working through the core, the
    // best candidates measured first when none is (at once, in a batch of their own);
    // none when no other server works.
    QCoro::Task<std::optional<ServerModel>> findWorkingServer(QString excludedId);
    // Flips the mark of the listed server with the same id and stores the list.
    void toggleFavorite(const ServerModel &server);
    void dispose() { _disposed = true; }

    // Resolves once the stored list has been read.
    QCoro::Task<> loaded();
    // Reads the stored list unless it was read, or a fresh list accepted, already. Does
    // not measure it.
    void loadStored();

signals:
    void changed();

private:
    void _loadServers(bool measure);
    bool isCurrent(const RealDelay &delay) const;
    void setChoosing(bool on);
    QCoro::Task<> measureCandidates(QString excludedId);
    void notify();

    StorageService &_storage;
    AuthService &_auth;
    PingService _ping;
    QList<ServerModel> _servers;
    std::optional<ServerModel> _selectedServer;
    QHash<QString, int> _measuredPings; // this run's, by server id
    QHash<QString, RealDelay> _realDelays; // this run's, by server id
    QDateTime _networkChangedAt;           // the last network change or resume
    std::optional<CoreVersion> _core;
    RealDelayService *_realDelay = nullptr;
    bool _realDelayWanted = false; // a background measurement after the next TCP pass
    bool _isLoading = false;
    bool _isPinging = false;
    bool _isChoosing = false;
    bool _loaded = false;
    bool _disposed = false;
};
