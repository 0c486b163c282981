/*
 * Polls the core's traffic counters on a timer and turns them into speeds and session totals. Each
 * timeout starts tick(), which waits for query(), compares the counters with those of the previous
 * reply, stores them and emits updated(). start() and stop() both change _session, so a reply to a
 * query begun before either of them is dropped. _querying keeps ticks from overlapping while a
 * reply is pending.
 */
#include "services/TrafficStatsService.h"

#include <QPointer>

#include "utils/DetachedTask.h"
#include "utils/GrpcStats.h"
#include "utils/LogCategories.h"
#include "utils/Logger.h"

namespace {
const QString xrayMethod = QStringLiteral("/xray.app.stats.command.StatsService/QueryStats");
const QString v2rayMethod = QStringLiteral("/v2ray.core.app.stats.command.StatsService/QueryStats");
const QString uplinkName = QStringLiteral("outbound>>>proxy>>>traffic>>>uplink");
const QString downlinkName = QStringLiteral("outbound>>>proxy>>>traffic>>>downlink");
} // namespace

TrafficStatsService::TrafficStatsService(Options options, QObject *parent)
    : QObject(parent)
    , _options(std::move(options))
    , _channel(_options.host, _options.port)
{
    _timer.setInterval(_options.interval);
    connect(&_timer, &QTimer::timeout, this, [this] { DetachedTask::start(tick(), QStringLiteral("Traffic statistics")); });
}

void TrafficStatsService::start()
{
    ++_session;
    _last = {};
    _lastAt.start();
    _downloadSpeed = _uploadSpeed = 0;
    _timer.start();
    emit updated();
}

void TrafficStatsService::stop()
{
    // Logged just when a session was running, so a repeated stop() adds no second line.
    if (_timer.isActive())
        Logger::info(QStringLiteral("Traffic: the connection sent %1 bytes and received %2 bytes")
                         .arg(_last.uplink)
                         .arg(_last.downlink));
    _timer.stop();
    ++_session;
    _downloadSpeed = _uploadSpeed = 0;
    emit updated();
}

QCoro::Task<std::optional<QHash<QString, qint64>>> TrafficStatsService::call(QString method)
{
    // A failure (an unknown service name included) ends the call without a message.
    const std::optional<QByteArray> reply
        = co_await _channel.call(method, GrpcStats::queryRequest(QStringLiteral("outbound>>>proxy>>>"), false), _options.timeout);
    if (!reply)
        co_return std::nullopt;
    co_return GrpcStats::parseResponse(*reply);
}

QCoro::Task<std::optional<TrafficStatsService::Counters>> TrafficStatsService::query()
{
    const QPointer<TrafficStatsService> self(this);
    std::optional<QHash<QString, qint64>> counters;
    // Until one name has answered, a tick may cost two calls; afterwards only the kept name is
    // asked.
    for (const QString &method : _method ? QStringList{*_method} : QStringList{xrayMethod, v2rayMethod}) {
        counters = co_await call(method);
        // The object can be destroyed while the call is suspended, so no member is touched before
        // this test.
        if (!self)
            co_return std::nullopt;
        if (counters) {
            _method = method;
            break;
        }
    }
    if (!counters)
        co_return std::nullopt;
    // A counter the core has not made yet (no traffic so far) is 0.
    co_return Counters{counters->value(uplinkName, 0), counters->value(downlinkName, 0)};
}

QCoro::Task<> TrafficStatsService::tick()
{
    if (_querying)
        co_return;
    _querying = true;
    const QPointer<TrafficStatsService> self(this);
    const quint64 session = _session;
    const std::optional<Counters> counters = co_await query();
    if (!self)
        co_return;
    _querying = false;
    // _querying is already cleared here, so a dropped reply does not block the next tick.
    if (!counters || session != _session) {
        qCDebug(lcXray) << "no traffic statistics from the core";
        co_return;
    }
    // restart() reads the elapsed time and begins the next span in one step; the floor of 1 ms
    // prevents a division by zero. If downlink grew by 500,000 bytes in 1250 ms, the speed is
    // 500,000 / 1.25 = 400,000 bytes per second. After failed queries the span covers the whole
    // gap, so the result is an average.
    const double seconds = std::max<qint64>(_lastAt.restart(), 1) / 1000.0;
    // A counter lower than the last one gives speed 0, not a negative figure.
    _downloadSpeed = qint64(double(std::max<qint64>(counters->downlink - _last.downlink, 0)) / seconds);
    _uploadSpeed = qint64(double(std::max<qint64>(counters->uplink - _last.uplink, 0)) / seconds);
    _last = *counters;
    emit updated();
}
