#include "services/PingService.h"

#include <algorithm>
#include <memory>
#include <vector>

#include <QCoroSignal>
#include <QCoroTimer>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QNetworkProxy>
#include <QTcpSocket>

#include "platform/OpenFileLimit.h"
#include "utils/Logger.h"

using namespace std::chrono_literals;

QCoro::Task<std::optional<int>> PingService::pingServer(ServerModel server) const
{
    const std::chrono::milliseconds timeout = _options.timeout; // `this` is not used after a suspension
    QTcpSocket socket;
    socket.setProxy(QNetworkProxy::NoProxy);
    const QDeadlineTimer deadline(timeout);
    QElapsedTimer stopwatch;
    stopwatch.start();
    socket.connectToHost(server.address(), quint16(server.port()));
    // Waiting on state changes, not on `connected` alone: a refusal ends the wait at once.
    while (socket.state() != QAbstractSocket::ConnectedState && socket.state() != QAbstractSocket::UnconnectedState) {
        const auto changed = co_await qCoro(&socket, &QAbstractSocket::stateChanged,
                                            std::chrono::milliseconds(std::max<qint64>(deadline.remainingTime(), 0)));
        if (!changed)
            break;
    }
    if (socket.state() != QAbstractSocket::ConnectedState) {
        const QString reason = socket.state() == QAbstractSocket::UnconnectedState
            ? socket.errorString()
            : QStringLiteral("connection timed out after %1 ms").arg(timeout.count());
        socket.abort();
        Logger::error(QStringLiteral("Failed to ping %1: %2").arg(server.region(), reason));
        co_return std::nullopt;
    }
    const int milliseconds = int(stopwatch.elapsed());
    socket.abort(); // a reset, not a graceful close: nothing was sent and nothing is awaited
    Logger::info(QStringLiteral("Ping to %1: %2ms").arg(server.region()).arg(milliseconds));
    co_return milliseconds;
}

QCoro::Task<QHash<QString, int>> PingService::pingAllServers(QList<ServerModel> servers) const
{
    // Every probe starts at once, up to maxConcurrent; each one that ends starts the next.
    struct Run
    {
        QHash<QString, int> results;
        qsizetype next = 0;
    };
    const auto run = std::make_shared<Run>();
    const auto worker = [](PingService self, std::shared_ptr<Run> run, const QList<ServerModel> *servers) -> QCoro::Task<> {
        while (run->next < servers->size()) {
            const ServerModel server = (*servers)[run->next++];
            const std::optional<int> ping = co_await self.pingServer(server);
            if (ping)
                run->results.insert(server.id(), *ping);
        }
    };
    static const int descriptorsForProbes = std::max(OpenFileLimit::raiseTo(4096) - 256, 64);
    const int limit = _options.maxConcurrent > 0 ? _options.maxConcurrent : descriptorsForProbes;
    const int workers = int(std::min<qsizetype>(servers.size(), limit));
    std::vector<QCoro::Task<>> tasks;
    tasks.reserve(size_t(workers));
    for (int i = 0; i < workers; ++i) {
        tasks.push_back(worker(*this, run, &servers));
        // Opening hundreds of sockets in one go would hold up the event loop (and every
        // window) meanwhile: the loop gets a turn after every few.
        if (i % 32 == 31)
            co_await QCoro::sleepFor(0ms);
    }
    for (QCoro::Task<> &task : tasks)
        co_await std::move(task);
    co_return run->results;
}

std::optional<ServerModel> PingService::findFastestServer(const QList<ServerModel> &servers, const QString &excludedId)
{
    const ServerModel *fastest = nullptr;
    for (const ServerModel &server : servers) {
        if (server.ping() && server.id() != excludedId && (!fastest || *server.ping() < *fastest->ping()))
            fastest = &server;
    }
    if (!fastest)
        return std::nullopt;
    return *fastest;
}
