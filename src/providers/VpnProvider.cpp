/*
 * Runs connects, disconnects and restarts against the core one at a time and relays its state to
 * listeners. beginAction() and finishAction() bracket each busy period; between them _connect()
 * and _disconnectSteps() drive the core, the traffic figures and routeChanged(). The status
 * getters ask the core each time, so nothing here can fall behind it. Status changes arrive
 * separately through onStatusChanged(), which also notices a connection that ended by itself.
 * After a wait, the coroutines look at a QPointer before ending the busy period, since the holder
 * may be gone by then.
 */
#include "providers/VpnProvider.h"

#include <QCoroTimer>
#include <QPointer>

#include "services/SettingsService.h"
#include "services/TrafficStatsService.h"
#include "services/core/ProxyCore.h"
#include "utils/DetachedTask.h"
#include "utils/Logger.h"
#include "utils/SignalWait.h"

VpnProvider::VpnProvider(ProxyCore &core, SettingsService &settings, Options options, QObject *parent)
    : QObject(parent)
    , _core(core)
    , _settingsService(settings)
    , _options(options)
{
    _statsTimer.setInterval(_options.redrawInterval);
    QObject::connect(&_statsTimer, &QTimer::timeout, this, &VpnProvider::notify);
    // Starts from the core's present status, so that the first change is compared with the real
    // state and not with the field's default.
    _shownStatus = _core.status();
    QObject::connect(&_core, &ProxyCore::statusChanged, this, &VpnProvider::onStatusChanged);
    QObject::connect(&_core, &ProxyCore::proxyNotRestored, this, &VpnProvider::proxyNotRestored);
    QObject::connect(&_core, &ProxyCore::coreOutdated, this, &VpnProvider::coreOutdated);
}

std::optional<CoreVersion> VpnProvider::coreVersion() const
{
    return _core.knownCoreVersion();
}

VpnStatus VpnProvider::status() const
{
    return _core.status();
}

std::optional<ServerModel> VpnProvider::currentServer() const
{
    return _core.currentServer();
}

std::optional<QString> VpnProvider::errorMessage() const
{
    return _core.lastError();
}

std::optional<ConnectFailure> VpnProvider::failure() const
{
    return _core.lastFailure();
}

std::optional<std::chrono::milliseconds> VpnProvider::connectionDuration() const
{
    return _core.connectionDuration();
}

void VpnProvider::notify()
{
    if (!_isDisposed)
        emit changed();
}

QString VpnProvider::lostReason(const std::optional<ConnectFailure> &failure)
{
    // Without a recorded failure the loss is worded as the core having died.
    return failure ? failure->userText() : ConnectFailure{ConnectFailure::Kind::coreDied, {}}.userText();
}

void VpnProvider::onStatusChanged()
{
    // The signal brings no old value; this copy of the last seen status is what makes a transition
    // such as connected to error recognisable.
    const VpnStatus previous = _shownStatus;
    const VpnStatus now = _core.status();
    _shownStatus = now;
    if (now == VpnStatus::connected) {
        _statsTimer.start();
    } else {
        _statsTimer.stop();
        // Covers a connection that ended without _disconnectSteps(), which stops the figures
        // itself; the test avoids a second stop.
        if (_stats && _stats->isRunning())
            _stats->stop();
    }
    notify();
    // Only the supervisor moves a standing connection to error by itself: every
    // disconnect of ours passes through disconnecting first.
    if (previous == VpnStatus::connected && now == VpnStatus::error && !_isDisposed) {
        emit routeChanged(false);
        const QString reason = lostReason(_core.lastFailure());
        Logger::warning(QStringLiteral("VPN: the connection ended by itself"));
        emit connectionLost(reason);
    }
}

bool VpnProvider::beginAction(const QString &refusal)
{
    // Refused, not queued: only the log hears of it.
    if (_isActionInProgress) {
        Logger::debug(refusal);
        return false;
    }
    // Set before notify(), so that listeners already read the holder as busy.
    _isActionInProgress = true;
    notify();
    return true;
}

void VpnProvider::finishAction()
{
    // Cleared before both signals: a waiter in disconnectWhenIdle() tests this flag again once
    // actionFinished() wakes it.
    _isActionInProgress = false;
    notify();
    emit actionFinished();
}

QCoro::Task<bool> VpnProvider::connect(ServerModel server)
{
    return _connect(std::move(server), true);
}

QCoro::Task<bool> VpnProvider::reconnect(ServerModel server)
{
    return _connect(std::move(server), false);
}

QCoro::Task<bool> VpnProvider::_connect(ServerModel server, bool requestedByUser)
{
    Logger::info(QStringLiteral("🟢 [VpnProvider] connect() вызван для сервера: ") + server.region());
    if (!beginAction(QStringLiteral("⚠️ [VpnProvider] connect() игнорирован — операция уже выполняется")))
        co_return false;
    // Comes after beginAction(), so a refused request does not cancel any mending.
    if (requestedByUser)
        emit requested();
    const QPointer<VpnProvider> self(this);
    bool result = false;
    try {
        // Only a change of server stops the old connection first. A connect to the server already
        // in use goes straight to the core, and from any status but connected there is nothing to
        // switch from.
        if (_core.status() == VpnStatus::connected && _core.currentServer()
            && _core.currentServer()->id() != server.id()) {
            Logger::info(QStringLiteral("🔄 [VpnProvider] Переключение с %1 на %2")
                             .arg(_core.currentServer()->region(), server.region()));
            co_await _disconnectSteps();
            co_await QCoro::sleepFor(_options.switchPause);
        }
        // Read afresh for each connect and after any switch pause, so changed routing settings
        // take effect at the next connect or restart.
        const AppSettings settings = _settingsService.settings();
        Logger::debug(QStringLiteral("🟢 [VpnProvider] Настройки получены. SplitMode: %1, DNS: %2")
                          .arg(settings.splitMode(), settings.dnsServer()));
        RoutingPlan plan{settings.splitModeValue(), settings.customRules(), settings.dnsServer(),
                         settings.splitTunneling(), settings.blockWithoutVpn(), settings.wholeSystem(),
                         settings.lanAccess()};
        result = co_await _core.connect(server, std::move(plan));
        Logger::info(QStringLiteral("🟢 [VpnProvider] _xrayService.connect() вернул: ") + (result ? "true" : "false"));
        if (result) {
            Logger::info(QStringLiteral("✅ [VpnProvider] Подключение успешно, сохраняем ID сервера"));
            // Stored only after success: a failed attempt leaves the previous server as the one to
            // return to. Listeners of routeChanged() hear of the connection once this has
            // finished.
            co_await _settingsService.setLastConnectedServer(server.id());

            if (_stats)
                _stats->start();
            emit routeChanged(true);
            Logger::info(QStringLiteral("✅ [VpnProvider] connect() ЗАВЕРШЕНО УСПЕШНО"));
            // The result stays true here: the tunnel is up and only the system proxy is missing,
            // so failed() serves as a notice beside a successful connect.
            if (requestedByUser && _core.systemProxyFailed())
                emit failed(ConnectFailure{ConnectFailure::Kind::proxyFailed, {}});
        } else {
            Logger::error(QStringLiteral("❌ [VpnProvider] connect() ЗАВЕРШЕНО С ОШИБКОЙ"));
            if (requestedByUser && _core.lastFailure())
                emit failed(*_core.lastFailure());
        }
    } catch (const std::exception &e) {
        // An exception ends as a plain false, without failed(); callers of connect() and
        // reconnect() need no handler for standard exceptions.
        Logger::error(QStringLiteral("❌ [VpnProvider] Исключение в connect(): ") + QString::fromUtf8(e.what()));
        Logger::error(QStringLiteral("Стек: (not available)"));
        result = false;
    }
    if (self)
        finishAction();
    co_return result;
}

QCoro::Task<bool> VpnProvider::_disconnectSteps()
{
    if (_stats)
        _stats->stop();
    const bool result = co_await _core.disconnect();
    // A stop the core reports as failed leaves the route as it was, so no new look-up of the
    // address is prompted.
    if (result)
        emit routeChanged(false);
    co_return result;
}

QCoro::Task<bool> VpnProvider::disconnect()
{
    return _disconnect(true);
}

QCoro::Task<bool> VpnProvider::disconnectUnrequested()
{
    return _disconnect(false);
}

QCoro::Task<bool> VpnProvider::_disconnect(bool requestedByUser)
{
    if (!beginAction(QStringLiteral("VpnProvider: disconnect() ignored — action already in progress")))
        co_return false;
    if (requestedByUser)
        emit requested();
    const QPointer<VpnProvider> self(this);
    bool result = false;
    try {
        result = co_await _disconnectSteps();
    } catch (...) {
        // Unlike _connect(), the exception goes on to the caller, but the busy period ends first;
        // otherwise every later action would be refused.
        if (self)
            finishAction();
        throw;
    }
    if (self)
        finishAction();
    co_return result;
}

QCoro::Task<bool> VpnProvider::disconnectWhenIdle()
{
    const QPointer<VpnProvider> self(this);
    emit requested(); // before the wait: nothing mended meanwhile
    // A loop and not a single wait, because another action may have begun by the time this
    // coroutine resumes.
    while (self && _isActionInProgress)
        co_await SignalWait(this, &VpnProvider::actionFinished);
    if (!self)
        co_return false;
    co_return co_await disconnect();
}

QCoro::Task<bool> VpnProvider::restart()
{
    // Taken before the stop, so that the new start does not depend on what the core reports
    // afterwards.
    const std::optional<ServerModel> server = _core.currentServer();
    if (_core.status() != VpnStatus::connected || !server)
        co_return false;
    if (!beginAction(QStringLiteral("VpnProvider: restart() ignored — action already in progress")))
        co_return false;
    Logger::info(QStringLiteral("VPN: restarting the core on ") + server->region());
    const QPointer<VpnProvider> self(this);
    bool result = false;
    try {
        co_await _disconnectSteps();
        if (!self)
            co_return false;
        // Cleared directly and not through finishAction(), which would emit actionFinished() and
        // wake disconnectWhenIdle() between the two halves. _connect() starts running at once and
        // takes the flag again before anything else can; it also ends the busy period, hence the
        // return that skips the finishAction() below.
        _isActionInProgress = false; // the connect steps take the same busy period over
        result = co_await _connect(*server, false);
        co_return result;
    } catch (const std::exception &e) {
        Logger::error(QStringLiteral("VPN: restart failed: ") + QString::fromUtf8(e.what()));
    }
    if (self)
        finishAction();
    co_return result;
}

void VpnProvider::dispose()
{
    // Announced on the first call only, and before the flag is set.
    if (!_isDisposed)
        emit requested();
    _statsTimer.stop();
    _isDisposed = true;
    _core.dispose();
}

int VpnProvider::clearCache()
{
    return _core.removeLeftoverConfigFolders();
}
