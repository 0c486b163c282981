/*
 * Turns connectivity probes into a verdict on the standing connection. A single-shot timer leads
 * to checkNow(), which starts run() detached; run() probes, settles the state, arms the timer
 * again and announces the outcome. watch() and stop() raise the generation, so a run() suspended
 * across either finds its number stale and leaves the state alone. recheck() sleeps on checked(),
 * which is why those two emit it for the check they drop.
 */
#include "providers/TunnelHealth.h"

#include <QCoroSignal>
#include <QPointer>

#include <algorithm>
#include <optional>
#include <utility>

#include "utils/DetachedTask.h"
#include "utils/Logger.h"

TunnelHealth::TunnelHealth(ConnectivityCheck &check, QObject *parent) : TunnelHealth(check, Options(), parent) {}

TunnelHealth::TunnelHealth(ConnectivityCheck &check, Options options, QObject *parent)
    : QObject(parent)
    , _check(check)
    , _options(options)
{
    _timer.setSingleShot(true);
    connect(&_timer, &QTimer::timeout, this, &TunnelHealth::checkNow);
}

void TunnelHealth::watch()
{
    ++_generation;
    _watching = true;
    // The dropped run() returns without clearing the flag; were it left set, checkNow() would
    // refuse the new connection's checks.
    const bool dropped = std::exchange(_running, false);
    _failures = 0;
    _state = State::unknown;
    _last.reset();
    _timer.start(_options.firstCheck);
    emit changed();
    if (dropped)
        emit checked(false);
}

void TunnelHealth::stop()
{
    ++_generation;
    _watching = false;
    const bool dropped = std::exchange(_running, false);
    _timer.stop();
    if (_state != State::unknown || _last) {
        _state = State::unknown;
        _last.reset();
        emit changed();
    }
    if (dropped)
        emit checked(false);
}

void TunnelHealth::checkNow()
{
    if (!_watching || _running)
        return;
    _timer.stop();
    _running = true;
    DetachedTask::start(run(_generation), QStringLiteral("Tunnel health check failed"));
}

QCoro::Task<bool> TunnelHealth::recheck()
{
    if (!_watching)
        co_return false;
    const QPointer<TunnelHealth> self(this);
    // checked() does not say which check it belongs to: a changed number means a stop() or watch()
    // came during the wait, and the answer is false.
    const quint64 generation = _generation;
    if (!_running)
        checkNow();
    const bool ok = co_await qCoro(this, &TunnelHealth::checked);
    co_return self && generation == _generation && ok;
}

QCoro::Task<> TunnelHealth::run(quint64 generation)
{
    const QPointer<TunnelHealth> self(this);
    // A connection's first check gives its verdict by itself, within one deadline: the
    // window says "connected" only after it, so the direct request that tells a server
    // out of reach from a network that is down goes out beside the tunnel's.
    const bool first = _state == State::unknown;
    std::optional<QCoro::Task<ConnectivityCheck::Result>> directBeside;
    if (first)
        directBeside.emplace(_check.probe(ConnectivityCheck::Route::direct));
    const ConnectivityCheck::Result tunnel = co_await _check.probe(ConnectivityCheck::Route::tunnel);
    if (!self || generation != _generation)
        co_return;
    _last = Check{QDateTime::currentDateTime(), tunnel};
    if (tunnel.ok) {
        _failures = 0;
        if (_state != State::healthy)
            Logger::info(QStringLiteral("Connection: the tunnel works (%1 ms)").arg(tunnel.milliseconds));
        _state = State::healthy;
    } else if (++_failures >= _options.failuresBeforeVerdict || first) {
        const ConnectivityCheck::Result direct = directBeside ? co_await std::move(*directBeside)
                                                              : co_await _check.probe(ConnectivityCheck::Route::direct);
        if (!self || generation != _generation)
            co_return;
        _state = direct.ok ? State::serverUnreachable : State::noNetwork;
        // With a limit of 2, a failed first check raises the count from 1 to 2, so the next one
        // waits the full period. From healthy, one failure leaves 1 and the old state, and the
        // check after confirmAfter brings 2 and the verdict.
        _failures = std::max(_failures, _options.failuresBeforeVerdict);
    }
    // Cleared before the signals, so that a listener can start a new check from within them.
    _running = false;
    // A first failure is confirmed soon rather than a whole period later.
    const bool confirming = !tunnel.ok && _failures < _options.failuresBeforeVerdict;
    _timer.start(confirming ? _options.confirmAfter : _options.period);
    emit changed();
    if (self)
        emit checked(tunnel.ok);
}
