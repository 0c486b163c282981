/*
 * Measures servers by handing their addresses to a batch of TCP probes and waiting until the batch
 * has drained. Each probe reports through a callback that writes into the waiting coroutine's own
 * variables, which live as long as the batch does. Choosing the fastest server opens no
 * connection: it compares the pings already stored in the list it is given.
 */
#include "services/PingService.h"

#include <algorithm>

#include <QCoroTimer>
#include <QElapsedTimer>

#include "platform/OpenFileLimit.h"
#include "utils/Logger.h"
#include "utils/SignalWait.h"
#include "utils/TcpProbeBatch.h"

using namespace std::chrono_literals;

namespace {
void logOutcome(const ServerModel &server, std::optional<int> milliseconds, const QString &error)
{
    if (milliseconds)
        Logger::info(QStringLiteral("Ping to %1: %2ms").arg(server.region()).arg(*milliseconds));
    else
        Logger::error(QStringLiteral("Failed to ping %1: %2").arg(server.region(), error));
}

// A positive setting is taken as it is. Otherwise the limit is worked out once per process, with
// 256 descriptors held back and never fewer than 64 probes: 1024 gives 768, while 300 gives 64 and
// not 44.
int probesAtOnce(int maxConcurrent)
{
    static const int descriptorsForProbes = std::max(OpenFileLimit::raiseTo(4096) - 256, 64);
    return maxConcurrent > 0 ? maxConcurrent : descriptorsForProbes;
}
} // namespace

QCoro::Task<std::optional<int>> PingService::pingServer(ServerModel server) const
{
    std::optional<int> result;
    TcpProbeBatch batch(_options.timeout, 1, [&](int, std::optional<int> milliseconds, const QString &error) {
        logOutcome(server, milliseconds, error);
        result = milliseconds;
    });
    batch.add(0, server.address(), quint16(server.port()));
    co_await SignalWait(&batch, &TcpProbeBatch::drained);
    co_return result;
}

QCoro::Task<QHash<QString, int>> PingService::pingAllServers(QList<ServerModel> servers) const
{
    QHash<QString, int> results;
    TcpProbeBatch batch(_options.timeout, probesAtOnce(_options.maxConcurrent),
                        [&](int index, std::optional<int> milliseconds, const QString &error) {
                            // The number passed to add() comes back here and is the position in
                            // this coroutine's own copy of the list.
                            const ServerModel &server = servers[index];
                            logOutcome(server, milliseconds, error);
                            // A server that failed gets no entry at all. Of two servers with the
                            // same id, the one that answers later overwrites the other.
                            if (milliseconds)
                                results.insert(server.id(), *milliseconds);
                        });
    // Every probe starts in one go, so that all run together (started in portions, the list
    // would take longer than its slowest probe); only a list long enough to hold up the
    // window gives the event loop a turn meanwhile.
    QElapsedTimer sinceTurn;
    sinceTurn.start();
    for (qsizetype i = 0; i < servers.size(); ++i) {
        batch.add(int(i), servers[i].address(), quint16(servers[i].port()));
        if (sinceTurn.elapsed() >= 30) {
            co_await QCoro::sleepFor(0ms);
            sinceTurn.restart();
        }
    }
    // An empty list, or probes that all ended during the turns above, leave nothing to wait for;
    // the signal may already be past.
    if (!batch.idle())
        co_await SignalWait(&batch, &TcpProbeBatch::drained);
    co_return results;
}

std::optional<ServerModel> PingService::findFastestServer(const QList<ServerModel> &servers, const QString &excludedId)
{
    const ServerModel *fastest = nullptr;
    for (const ServerModel &server : servers) {
        // Servers without a ping are passed over. The strict comparison keeps the first of equals:
        // pings of 40, 25 and 25 give the second server.
        if (server.ping() && server.id() != excludedId && (!fastest || *server.ping() < *fastest->ping()))
            fastest = &server;
    }
    if (!fastest)
        return std::nullopt;
    return *fastest;
}
