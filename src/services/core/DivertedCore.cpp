/*
 * Wraps a core's connect and disconnect in the steps that lead traffic to it and away again.
 * connect() picks a diversion, starts the core, applies the diversion and then the per-application
 * list; when the core or an essential diversion fails after that, it releases the diversion before
 * it stops the core. disconnect() keeps the same order. While either runs, _inStep makes
 * onCoreStatusChanged() ignore the core's own changes, so listeners see one status for the whole
 * sequence. Both check a QPointer after their waits, since the object may be deleted meanwhile.
 */
#include "services/core/DivertedCore.h"

#include <QNetworkProxy>
#include <QPointer>

#include "models/LocalPorts.h"

#include "services/diversion/Diversion.h"
#include "services/diversion/PerAppRouting.h"
#include "utils/LogCategories.h"
#include "utils/Logger.h"

DivertedCore::DivertedCore(ProxyCore &core, Diversion &diversion, QObject *parent)
    : ProxyCore(parent)
    , _core(core)
    , _diversion(diversion)
    , _status(core.status())
{
    // The core's status passes through a filter, because it can be connected before traffic is
    // pointed at it; the next three signals are relayed unchanged.
    QObject::connect(&_core, &ProxyCore::statusChanged, this, &DivertedCore::onCoreStatusChanged);
    QObject::connect(&_core, &ProxyCore::coreOutdated, this, &ProxyCore::coreOutdated);
    QObject::connect(&_core, &ProxyCore::healthPortChanged, this, &ProxyCore::healthPortChanged);
    QObject::connect(&_core, &ProxyCore::directPortChanged, this, &ProxyCore::directPortChanged);
    QObject::connect(&_diversion, &Diversion::restoreAbandoned, this, [this] {
        _restoreAbandoned = true;
        emit proxyRestoreAbandoned();
    });
}

const std::optional<QString> &DivertedCore::lastError() const
{
    // An error of this object's own hides the core's. Once _lastError is reset, the core's line
    // shows through again, which connect() and disconnect() rely on.
    return _lastError ? _lastError : _core.lastError();
}

const std::optional<ConnectFailure> &DivertedCore::lastFailure() const
{
    return _failure ? _failure : _core.lastFailure();
}

std::optional<std::chrono::milliseconds> DivertedCore::connectionDuration() const
{
    // The core may already count its time while the diversion is still being applied; no duration
    // is given until both stand.
    return _status == VpnStatus::connected ? _core.connectionDuration() : std::nullopt;
}

void DivertedCore::setStatus(VpnStatus status)
{
    _status = status;
    emit statusChanged();
}

void DivertedCore::onCoreStatusChanged()
{
    if (_inStep)
        return;
    // Only a standing connection changes by itself: the core ended.
    if (_status == VpnStatus::connected && _core.status() == VpnStatus::error) {
        setStatus(VpnStatus::error);
        releaseAfterLoss();
    }
}

QCoro::Task<> DivertedCore::releaseAfterLoss()
{
    // The status is settled before the wait: a disconnect or a new connect started during
    // it is not overwritten, and the diversion runs its operations in call order.
    co_await release();
}

QCoro::Task<> DivertedCore::release()
{
    // Done before the wait: the client's own requests would otherwise keep going to the local HTTP
    // port of a core that is about to stop or already gone.
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    const bool restored = co_await _active->release();
    if (!restored)
        emit proxyNotRestored();
}

QCoro::Task<bool> DivertedCore::connect(ServerModel server, RoutingPlan plan)
{
    if (_status == VpnStatus::connected || _status == VpnStatus::connecting)
        co_return false;
    const QPointer<DivertedCore> self(this);
    // Set before the first status signal and cleared just before the final one, so a change of the
    // core in between is left to the checks in this method.
    _inStep = true;
    _lastError.reset();
    _failure.reset();
    _diversionFailed = false;
    setStatus(VpnStatus::connecting);
    // The flags are copied now because the plan is moved into the core's connect() below.
    const bool perApp = plan.perAppRouting;
    const bool blockOutside = plan.blockOutside;
    const bool wholeSystem = plan.wholeSystem;
    // Without a whole-system diversion set, such a plan falls back to the ordinary one. The choice
    // stays in _active after the return, so release() undoes the diversion that was applied.
    _active = plan.wholeSystem && _wholeSystem ? _wholeSystem : &_diversion;
    const bool coreUp = co_await _core.connect(std::move(server), std::move(plan));
    if (!self)
        co_return false;
    // Nothing has been diverted yet, so there is nothing to release. _lastError and _failure are
    // still empty, and the core's own reasons show.
    if (!coreUp) {
        _inStep = false;
        setStatus(VpnStatus::error);
        co_return false;
    }
    const bool applied = co_await _active->apply();
    if (!self)
        co_return false;
    // A failure here does not end the connection by itself: unless the diversion is essential, the
    // connect goes on and systemProxyFailed() tells of it.
    if (!applied) {
        qCWarning(lcXray) << "traffic could not be pointed at the core";
        _diversionFailed = true;
    }
    // The core may have ended while traffic was being pointed at it.
    if (_core.status() != VpnStatus::connected || (!applied && _active->isEssential())) {
        // Three outcomes: a failure the core reported itself is kept with its detail, a core that
        // ended without such a report becomes coreExitedStarting, and a core that still stands
        // means the essential diversion failed.
        const std::optional<ConnectFailure> coreFailure = _core.lastFailure();
        const bool coreEnded = _core.status() != VpnStatus::connected;
        if (coreEnded && coreFailure && coreFailure->kind == ConnectFailure::Kind::coreReported)
            _failure = coreFailure;
        else if (coreEnded)
            _failure = ConnectFailure{ConnectFailure::Kind::coreExitedStarting, {}};
        else
            _failure = ConnectFailure{ConnectFailure::Kind::wholeSystemFailed, {}};
        const QString reason = coreEnded ? _core.lastError().value_or(QStringLiteral("the core ended"))
                                         : QStringLiteral("traffic could not be pointed at the core");
        _lastError = QStringLiteral("Connection failed: Exception: ") + reason;
        Logger::error(*_lastError);
        co_await release();
        if (!self)
            co_return false;
        if (!coreEnded)
            co_await _core.disconnect();
        if (!self)
            co_return false;
        _inStep = false;
        setStatus(VpnStatus::error);
        co_return false;
    }
    // A list that cannot be applied is only logged and the connection stands; _perAppApplied
    // remembers whether disconnect() has rules to remove.
    if (perApp && _perApp) {
        _perAppApplied = co_await _perApp->apply();
        if (!self)
            co_return false;
        if (_perAppApplied)
            Logger::info(QStringLiteral("✅ [VpnProvider] Split Tunneling применен"));
        else
            Logger::warning(QStringLiteral("⚠️ [VpnProvider] Не удалось применить правила Split Tunneling"));
    }
    // Under the kill switch nothing of this client's own leaves but through the core either
    // (its account's checks among it); in whole-system mode it goes there by itself.
    if (blockOutside && !wholeSystem)
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), LocalPorts::http));
    _inStep = false;
    setStatus(VpnStatus::connected);
    co_return true;
}

QCoro::Task<bool> DivertedCore::disconnect()
{
    if (_status == VpnStatus::disconnected)
        co_return true;
    const QPointer<DivertedCore> self(this);
    _inStep = true;
    setStatus(VpnStatus::disconnecting);
    co_await release();
    if (!self)
        co_return false;
    const bool stopped = co_await _core.disconnect();
    if (!self)
        co_return false;
    // Reads and clears the flag in one step, before the wait, so a later disconnect does not
    // remove the same rules again.
    if (std::exchange(_perAppApplied, false) && _perApp) {
        Logger::info(QStringLiteral("VPN: Удаление правил Split Tunneling..."));
        const bool removed = co_await _perApp->remove();
        if (!self)
            co_return false;
        if (!removed)
            Logger::warning(QStringLiteral("VPN: Не удалось удалить правила Split Tunneling"));
    }
    _inStep = false;
    // The own errors are dropped so that the core's reason for not stopping shows. The status
    // becomes error and not disconnected, which lets a further disconnect() through.
    if (!stopped) {
        _lastError.reset();
        _failure.reset();
        setStatus(VpnStatus::error);
        co_return false;
    }
    _lastError.reset();
    _failure.reset();
    setStatus(VpnStatus::disconnected);
    co_return true;
}

void DivertedCore::dispose()
{
    if (_status != VpnStatus::disconnected)
        [[maybe_unused]] auto pending = disconnect(); // runs on without being waited for
}

QCoro::Task<> DivertedCore::recoverAfterCrash()
{
    co_await _core.recoverAfterCrash();
    co_await _diversion.recoverAfterCrash();
}

void DivertedCore::endSessionNow()
{
    if (!_active->releaseNow() || !_diversion.releaseNow())
        qCWarning(lcXray) << "the session is ending and the user's settings could not be put back";
    _core.endSessionNow();
}

QCoro::Task<> DivertedCore::settle()
{
    co_await _diversion.settle();
}

bool DivertedCore::restoreNow()
{
    if (!_diversion.isApplied())
        return true; // what whole-system mode applied, the helper takes away when the client goes
    Logger::warning(QStringLiteral("System proxy: the user's own settings are not back yet; putting them back now"));
    const bool restored = _diversion.releaseNow();
    if (!restored)
        Logger::error(QStringLiteral("System proxy: the user's own settings could not be put back; the next start tries again"));
    return restored;
}
