#include "providers/ServerProvider.h"

#include <QSet>
#include <QTimer>

#include <algorithm>
#include <utility>

#include <QCoroSignal>
#include <QPointer>

#include "services/AuthService.h"
#include "services/RealDelayService.h"
#include "services/StorageService.h"
#include "utils/DetachedTask.h"
#include "utils/SignalWait.h"
#include "utils/LogCategories.h"
#include "utils/Logger.h"


ServerProvider::ServerProvider(StorageService &storage, AuthService &auth, PingService ping, bool loadAtOnce,
                               QObject *parent)
    : QObject(parent)
    , _storage(storage)
    , _auth(auth)
    , _ping(ping)
{
    if (loadAtOnce)
        _loadServers(true);
}

void ServerProvider::notify()
{
    if (!_disposed)
        emit changed();
}

QCoro::Task<> ServerProvider::loaded()
{
    while (!_loaded)
        co_await qCoro(this, &ServerProvider::changed);
}

void ServerProvider::loadStored()
{
    // Does nothing once a list is held, so a late call cannot put the stored list over one from
    // acceptServers().
    if (!_loaded)
        _loadServers(false);
}

void ServerProvider::_loadServers(bool measure)
{
    _isLoading = true;
    notify();
    try {
        _servers = _storage.getServers();
        if (!_servers.isEmpty() && !_selectedServer)
            _selectedServer = _servers.first();
        // The pass is not waited for: the stored list is shown at once and the pings follow with a
        // later notice.
        if (!_servers.isEmpty() && measure)
            DetachedTask::start(measurePingForAllServers(), QStringLiteral("Failed to measure ping on init"));
    } catch (const std::exception &e) {
        qCWarning(lcServers) << "Error loading servers:" << e.what();
    }
    _isLoading = false;
    // Set after a failure as well, or loaded() would go on waiting.
    _loaded = true;
    notify();
}

QCoro::Task<bool> ServerProvider::refreshServers()
{
    _isLoading = true;
    notify();
    const QPointer<ServerProvider> self(this);
    bool refreshed = false;
    try {
        refreshed = (co_await _auth.refreshSubscription()).has_value();
    } catch (const std::exception &e) {
        qCWarning(lcServers) << "Error refreshing servers:" << e.what();
    }
    if (!self)
        co_return refreshed;
    _isLoading = false;
    notify();
    co_return refreshed;
}

std::optional<ServerModel> ServerProvider::server(const QString &id) const
{
    for (const ServerModel &listed : _servers)
        if (listed.id() == id)
            return listed;
    return std::nullopt;
}

void ServerProvider::acceptServers(QList<ServerModel> fresh)
{
    QHash<QString, qsizetype> heldAt;
    heldAt.reserve(_servers.size());
    for (qsizetype i = 0; i < _servers.size(); ++i)
        heldAt.insert(_servers[i].id(), i);
    for (ServerModel &server : fresh) {
        if (const auto at = heldAt.constFind(server.id()); at != heldAt.constEnd()) {
            const ServerModel &held = _servers[*at];
            if (held == server) {
                // The same server: the held record stays (with its mark), and the fresh
                // copy's texts go with the rest of the parse.
                const std::optional<int> ping = server.ping();
                server = held;
                server.setPing(ping);
            } else if (held.is_favorite() != server.is_favorite()) {
                server = server.copyWith(held.is_favorite());
            }
        }
        if (const auto ping = _measuredPings.constFind(server.id()); ping != _measuredPings.constEnd())
            server.setPing(*ping);
    }
    // The same servers in another order are the same servers (an id stands for a server's
    // connection parameters): a service that reorders its list measures nothing again.
    bool newServers = fresh.size() != _servers.size();
    for (qsizetype i = 0; !newServers && i < fresh.size(); ++i) {
        const auto at = heldAt.constFind(fresh[i].id());
        // Another server, or the same one with other connection parameters (its link,
        // its display name aside).
        newServers = at == heldAt.constEnd()
            || _servers[*at].vless_link().section(u'#', 0, 0) != fresh[i].vless_link().section(u'#', 0, 0);
    }
    _servers = std::move(fresh);
    _loaded = true;
    // Other servers: a measurement of the old list ends, and the new one is measured after
    // the TCP pass under way, else now. The same servers again (the minute's check) are not.
    if (_realDelay && newServers) {
        if (_realDelay->isRunning())
            _realDelay->cancel();
        _realDelayWanted = true;
        if (!_isPinging && _servers.size() <= autoMeasureLimit && !_servers.isEmpty()) {
            _realDelayWanted = false;
            DetachedTask::start(measureRealDelays(), QStringLiteral("Failed to measure real delays"));
        }
    }
    const std::optional<ServerModel> selected = _selectedServer ? server(_selectedServer->id()) : std::nullopt;
    if (selected)
        _selectedServer = selected;
    else
        _selectedServer = _servers.isEmpty() ? std::nullopt : std::optional<ServerModel>(_servers.first());
    notify();
}

void ServerProvider::reset()
{
    _servers.clear();
    _selectedServer.reset();
    // Left in place, these figures would be written by acceptServers() into servers with the same
    // ids after the next sign-in.
    _measuredPings.clear();
    _realDelays.clear();
    _realDelayWanted = false;
    if (_realDelay)
        _realDelay->cancel();
    _loaded = true; // what was stored went with the sign-out
    notify();
}

void ServerProvider::selectServer(ServerModel server)
{
    _selectedServer = std::move(server);
    notify();
}

QCoro::Task<> ServerProvider::measurePingForAllServers()
{
    if (_servers.isEmpty()) {
        Logger::warning(QStringLiteral("No servers to measure ping"));
        co_return;
    }
    _isPinging = true;
    notify();
    const QPointer<ServerProvider> self(this);
    try {
        Logger::info(QStringLiteral("Starting ping measurement for %1 servers").arg(_servers.size()));
        const QHash<QString, int> pings = co_await _ping.pingAllServers(_servers);
        if (!self)
            co_return;
        // Applied to the list held now, which a refresh may have replaced meanwhile.
        _measuredPings.insert(pings);
        for (ServerModel &server : _servers) {
            // Servers without an entry in the result keep the ping they had.
            if (const auto it = pings.constFind(server.id()); it != pings.constEnd())
                server.setPing(*it);
        }
        // The selected server is a separate copy, so updating the list does not reach it.
        if (_selectedServer) {
            if (const auto it = pings.constFind(_selectedServer->id()); it != pings.constEnd())
                _selectedServer->setPing(*it);
        }
        Logger::info(QStringLiteral("Ping measurement completed"));
        notify();
    } catch (const std::exception &e) {
        Logger::error(QStringLiteral("Failed to measure ping for servers: ") + QString::fromUtf8(e.what()));
    }
    _isPinging = false;
    notify();
    // exchange() lowers the flag as it reads it, so one request starts one measurement. It is used
    // up even when the list turns out too long, and real delays then wait for a new request.
    if (self && _realDelay && std::exchange(_realDelayWanted, false) && _servers.size() <= autoMeasureLimit)
        DetachedTask::start(measureRealDelays(), QStringLiteral("Failed to measure real delays"));
}

void ServerProvider::attachRealDelay(RealDelayService *service)
{
    _realDelay = service;
    // Nothing is measured yet: the next TCP pass to finish starts the real delays.
    _realDelayWanted = true;
    // Results are taken one at a time, each with its own notice, so rows can fill in while the
    // measurement is still running.
    connect(service, &RealDelayService::measured, this, [this](const QString &id, const RealDelay &delay) {
        _realDelays.insert(id, delay);
        notify();
    });
}

std::optional<RealDelay> ServerProvider::realDelay(const QString &id) const
{
    const auto found = _realDelays.constFind(id);
    if (found == _realDelays.constEnd() || !isCurrent(*found))
        return std::nullopt;
    return *found;
}

bool ServerProvider::isCurrent(const RealDelay &delay) const
{
    // A failure says something of the network as it was: it ages, and a network change
    // or a resume ends it at once. A working figure stays a figure.
    if (delay.works())
        return true;
    const QDateTime now = QDateTime::currentDateTime();
    return delay.measuredAt.isValid()
        && delay.measuredAt.msecsTo(now) < std::chrono::milliseconds(failureLifetime).count()
        && (!_networkChangedAt.isValid() || delay.measuredAt >= _networkChangedAt);
}

void ServerProvider::setCore(std::optional<CoreVersion> core)
{
    _core = std::move(core);
    notify();
}

bool ServerProvider::isSupported(const ServerModel &server) const
{
    return !_core || server.protocol() != u"vless" || _core->supports(server.type().value_or(QStringLiteral("tcp")), server.security());
}

void ServerProvider::setChoosing(bool on)
{
    if (_isChoosing == on)
        return;
    _isChoosing = on;
    notify();
}

void ServerProvider::noteNetworkChange()
{
    _networkChangedAt = QDateTime::currentDateTime();
    notify();
    // Measured again in the background, as after a sign-in.
    if (_realDelay && !_realDelay->isRunning() && !_isPinging && !_servers.isEmpty()
        && _servers.size() <= autoMeasureLimit)
        DetachedTask::start(measureRealDelays(), QStringLiteral("Failed to measure real delays"));
}

void ServerProvider::noteCarriesTraffic(const QString &id)
{
    // The server a connection carries traffic through works, whatever an earlier
    // measurement found.
    const auto found = _realDelays.constFind(id);
    if (found == _realDelays.constEnd() || found->works())
        return;
    _realDelays.erase(found);
    notify();
}

QCoro::Task<> ServerProvider::measureRealDelays()
{
    if (!_realDelay || _servers.isEmpty())
        co_return;
    QList<ServerModel> carried;
    for (const ServerModel &server : _servers)
        if (isSupported(server))
            carried.append(server);
    if (!carried.isEmpty())
        co_await _realDelay->measure(std::move(carried));
}

QCoro::Task<> ServerProvider::measureCandidates(QString excludedId)
{
    if (!_realDelay)
        co_return;
    // The five best by TCP latency not measured lately (those without a figure after, in
    // the list's order), through the core in a batch of their own, at once (not after a
    // background measurement).
    QList<ServerModel> candidates;
    for (const ServerModel &server : _servers)
        if (server.id() != excludedId && !realDelay(server.id()) && isSupported(server))
            candidates.append(server);
    std::stable_sort(candidates.begin(), candidates.end(), [](const ServerModel &a, const ServerModel &b) {
        return a.ping() && (!b.ping() || *a.ping() < *b.ping());
    });
    candidates = candidates.mid(0, 5);
    if (candidates.isEmpty())
        co_return;
    // The first candidate that works is the fastest of them (they are measured side by
    // side): the choice need not wait for the others to time out; their figures still
    // arrive.
    QSet<QString> ids;
    for (const ServerModel &candidate : std::as_const(candidates))
        ids.insert(candidate.id());
    auto *answered = new QTimer(this);
    answered->setSingleShot(true);
    const QPointer<QTimer> told(answered);
    connect(_realDelay, &RealDelayService::measured, answered, [answered, ids](const QString &id, const RealDelay &delay) {
        if (delay.works() && ids.contains(id))
            answered->start(0);
    });
    DetachedTask::start([](RealDelayService *service, QList<ServerModel> chosen, QPointer<QTimer> done) -> QCoro::Task<> {
        co_await service->measureApart(std::move(chosen));
        if (done)
            done->start(0);
    }(_realDelay, candidates, told), QStringLiteral("Failed to measure the candidates"));
    co_await SignalWait(answered, &QTimer::timeout);
    if (told)
        told->deleteLater();
}

QCoro::Task<std::optional<ServerModel>> ServerProvider::findWorkingServer(QString excludedId)
{
    const QPointer<ServerProvider> self(this);
    const bool working = std::any_of(_servers.cbegin(), _servers.cend(), [&](const ServerModel &server) {
        const std::optional<RealDelay> delay = realDelay(server.id());
        return server.id() != excludedId && delay && delay->works();
    });
    if (!working)
        co_await measureCandidates(excludedId);
    if (!self)
        co_return std::nullopt;
    // Only a server measured working: a guess by TCP latency is no way out.
    for (const ServerModel &server : _servers) {
        const std::optional<RealDelay> delay = realDelay(server.id());
        if (server.id() != excludedId && delay && delay->works())
            co_return fastestMeasured(excludedId);
    }
    co_return std::nullopt;
}

QCoro::Task<> ServerProvider::selectFastestServer()
{
    if (_servers.isEmpty()) {
        Logger::warning(QStringLiteral("No servers available to select fastest"));
        co_return;
    }
    const bool anyPing = std::any_of(_servers.begin(), _servers.end(), [](const ServerModel &s) { return s.ping(); });
    if (!anyPing) {
        Logger::info(QStringLiteral("No ping data available, measuring..."));
        const QPointer<ServerProvider> self(this);
        co_await measurePingForAllServers();
        if (!self)
            co_return;
    }
    const bool anyWorking = std::any_of(_realDelays.cbegin(), _realDelays.cend(), [](const RealDelay &d) { return d.works(); });
    if (_realDelay && !anyWorking) {
        const QPointer<ServerProvider> self(this);
        setChoosing(true);
        co_await measureCandidates(QString());
        if (!self)
            co_return;
        setChoosing(false);
    }
    const std::optional<ServerModel> fastest = fastestMeasured();
    if (!fastest) {
        Logger::warning(QStringLiteral("No server with ping data found"));
        co_return;
    }
    selectServer(*fastest);
    const std::optional<RealDelay> real = realDelay(fastest->id());
    Logger::info(QStringLiteral("Selected fastest server: %1 (%2ms)")
                     .arg(fastest->region())
                     .arg(real && real->works() ? real->milliseconds : fastest->ping().value_or(0)));
}

std::optional<ServerModel> ServerProvider::fastestMeasured(const QString &excludedId) const
{
    const ServerModel *best = nullptr;
    int bestDelay = 0;
    for (const ServerModel &server : _servers) {
        if (server.id() == excludedId || !isSupported(server))
            continue;
        const std::optional<RealDelay> delay = realDelay(server.id());
        if (delay && delay->works() && (!best || delay->milliseconds < bestDelay)) {
            best = &server;
            bestDelay = delay->milliseconds;
        }
    }
    if (best)
        return *best;
    // No working figure: by TCP latency, leaving out the servers whose tunnel failed
    // (lately: an old failure is no longer a reason).
    QList<ServerModel> candidates;
    for (const ServerModel &server : _servers) {
        const std::optional<RealDelay> delay = realDelay(server.id());
        if ((!delay || delay->works()) && isSupported(server))
            candidates.append(server);
    }
    return PingService::findFastestServer(candidates, excludedId);
}

void ServerProvider::toggleFavorite(const ServerModel &server)
{
    // Matched by id, since the caller may hold an older copy; a server no longer listed is
    // ignored.
    const auto it = std::find_if(_servers.begin(), _servers.end(),
                                 [&](const ServerModel &listed) { return listed.id() == server.id(); });
    if (it == _servers.end())
        return;
    *it = server.copyWith(!server.is_favorite());
    // Started after the list has changed, so the new mark is saved; listeners are told without
    // waiting for the write, and a failed write does not take the mark back here.
    DetachedTask::start(_storage.saveServers(_servers), QStringLiteral("Failed to save servers"));
    notify();
}
