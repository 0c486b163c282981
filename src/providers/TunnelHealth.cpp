#include "providers/TunnelHealth.h"

#include <QPointer>

#include "utils/DetachedTask.h"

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
    _running = false;
    _failures = 0;
    _state = State::unknown;
    _last.reset();
    _timer.start(_options.firstCheck);
    emit changed();
}

void TunnelHealth::stop()
{
    ++_generation;
    _watching = false;
    _running = false;
    _timer.stop();
    if (_state == State::unknown && !_last)
        return;
    _state = State::unknown;
    _last.reset();
    emit changed();
}

void TunnelHealth::checkNow()
{
    if (!_watching || _running)
        return;
    _timer.stop();
    _running = true;
    DetachedTask::start(run(_generation), QStringLiteral("Tunnel health check failed"));
}

QCoro::Task<> TunnelHealth::run(quint64 generation)
{
    const QPointer<TunnelHealth> self(this);
    const ConnectivityCheck::Result tunnel = co_await _check.probe(ConnectivityCheck::Route::tunnel);
    if (!self || generation != _generation)
        co_return;
    _last = Check{QDateTime::currentDateTime(), tunnel};
    if (tunnel.ok) {
        _failures = 0;
        _state = State::healthy;
    } else if (++_failures >= _options.failuresBeforeVerdict) {
        const ConnectivityCheck::Result direct = co_await _check.probe(ConnectivityCheck::Route::direct);
        if (!self || generation != _generation)
            co_return;
        _state = direct.ok ? State::serverUnreachable : State::noNetwork;
    }
    _running = false;
    _timer.start(_options.period);
    emit changed();
}
