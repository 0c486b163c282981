#pragma once

#include <chrono>
#include <optional>

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>

#include "models/ServerModel.h"

// Latency of a server: the time a direct TCP connection to its address and port takes
// to open (name resolution included), on a monotonic clock, never through the system
// proxy. Stateless; runs on the event loop.
class PingService
{
public:
    struct Options
    {
        std::chrono::milliseconds timeout{5000};
        // Probes open together at most; 0: as many as the process's descriptor limit
        // allows (raised for this when it can be), keeping some for everything else. The
        // others wait their turn, uncounted.
        int maxConcurrent = 0;
    };

    PingService() = default;
    explicit PingService(Options options) : _options(options) {}

    // Milliseconds, truncated; none on any failure (logged). A refused or unreachable
    // server answers at once, only a silent one costs the whole time-out.
    QCoro::Task<std::optional<int>> pingServer(ServerModel server) const;
    // Every server at once; the map holds the servers that answered, by id. The records
    // given are not changed: the caller applies the map to the list it holds now.
    QCoro::Task<QHash<QString, int>> pingAllServers(QList<ServerModel> servers) const;
    // The server with the lowest ping, `excludedId` aside; none when no server has one.
    static std::optional<ServerModel> findFastestServer(const QList<ServerModel> &servers,
                                                        const QString &excludedId = QString());

private:
    Options _options;
};
