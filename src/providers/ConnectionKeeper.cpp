/*
 * Turns signals from the connection, the health watch and the system into repairs: a reconnect
 * after a loss, a core restart after a failed check, a move to another server. Each repair is a
 * coroutine started with the current _generation; after a wait it compares that number with the
 * member and ends quietly when they differ, which is how cancel() stops work already under way.
 * The object's survival is tested before that comparison, since a wait can outlast it. Reconnects
 * and restarts draw on one limited budget, automatic switches on another.
 */
#include "providers/ConnectionKeeper.h"

#include <QCoroTimer>
#include <QPointer>

#include "platform/SystemEvents.h"
#include "providers/ServerProvider.h"
#include "providers/TunnelHealth.h"
#include "providers/VpnProvider.h"
#include "utils/DetachedTask.h"
#include "utils/Logger.h"

ConnectionKeeper::ConnectionKeeper(VpnProvider &connection, ServerProvider &servers, TunnelHealth &health,
                                   SystemEvents *events, Options options, QObject *parent)
    : QObject(parent)
    , _connection(connection)
    , _servers(servers)
    , _health(health)
    , _options(std::move(options))
{
    connect(&_connection, &VpnProvider::changed, this, &ConnectionKeeper::onConnectionChanged);
    connect(&_connection, &VpnProvider::connectionLost, this, &ConnectionKeeper::onConnectionLost);
    connect(&_connection, &VpnProvider::requested, this, &ConnectionKeeper::cancel);
    connect(&_health, &TunnelHealth::changed, this, &ConnectionKeeper::onHealthChanged);
    if (events) {
        connect(events, &SystemEvents::resumed, this, [this] { onSystemEvent(QStringLiteral("resume")); });
        connect(events, &SystemEvents::networkChanged, this, [this] { onSystemEvent(QStringLiteral("network change")); });
    }
    // The connection may already stand when this object is built, and no signal would come for it,
    // so its state is taken once by hand.
    onConnectionChanged();
}

void ConnectionKeeper::onConnectionChanged()
{
    const bool connected = _connection.isConnected();
    if (connected)
        _server = _connection.currentServer();
    if (_restarting)
        return; // the restart watches the new connection itself
    if (connected && !_health.isWatching())
        _health.watch();
    else if (!connected && _health.isWatching())
        _health.stop();
}

void ConnectionKeeper::onHealthChanged()
{
    const int state = int(_health.state());
    if (state == _shownState)
        return;
    _shownState = state;
    if (_health.state() == TunnelHealth::State::serverUnreachable && _server) {
        Logger::warning(QStringLiteral("Connection: the server is out of reach, the network works"));
        emit serverUnreachable(_server->region());
        // An unset switchAllowed is tested before it is called, since calling an empty
        // std::function throws.
        if (_options.switchAllowed && _options.switchAllowed() && !_switching && !_restarting && !_reconnecting) {
            _switching = true;
            DetachedTask::start(_switchAway(_generation), QStringLiteral("Switching servers failed"));
        }
    } else if (_health.state() == TunnelHealth::State::noNetwork) {
        Logger::warning(QStringLiteral("Connection: no network"));
    }
}

void ConnectionKeeper::cancel()
{
    // Coroutines still waiting hold an older number and return at their next comparison without
    // touching the flags, so the flags have to be cleared here.
    ++_generation;
    _restarting = false;
    _verifying = false;
    _switching = false;
    setReconnecting(false);
}

void ConnectionKeeper::setReconnecting(bool on)
{
    if (_reconnecting == on)
        return;
    _reconnecting = on;
    emit changed();
}

bool ConnectionKeeper::takeAttempt()
{
    const auto now = std::chrono::steady_clock::now();
    // Attempts that have aged out make room first. With the defaults, five attempts in the first
    // minute use up the budget and a sixth at minute 2 is refused; five minutes after the first
    // one it drops out and one more is allowed. A refused attempt is not recorded.
    while (!_attempts.empty() && now - _attempts.front() >= _options.limitWindow)
        _attempts.pop_front();
    if (int(_attempts.size()) >= _options.reconnectLimit)
        return false;
    _attempts.push_back(now);
    return true;
}

void ConnectionKeeper::onConnectionLost()
{
    // onConnectionChanged() does not clear _server on a loss, so the server to return to is still
    // known here. It is empty only when no connection has stood yet.
    if (!_server)
        return;
    ++_generation;
    setReconnecting(true);
    DetachedTask::start(_reconnect(_generation, *_server), QStringLiteral("Reconnect failed"));
}

// With the default delays the first attempt is immediate, the second comes 2 s after the first
// fails and the third 5 s after the second fails; a third failure leaves the loop and reports
// gaveUp(). The server is taken by value, so the copy survives the waits even if _server changes.
QCoro::Task<> ConnectionKeeper::_reconnect(quint64 generation, ServerModel server)
{
    const QPointer<ConnectionKeeper> self(this);
    for (const std::chrono::milliseconds delay : _options.reconnectDelays) {
        // Even "at once" is after the loss has been told everywhere.
        co_await QCoro::sleepFor(delay);
        if (!self || generation != _generation)
            co_return;
        if (!takeAttempt()) {
            setReconnecting(false);
            giveUpForTooMany();
            co_return;
        }
        Logger::info(QStringLiteral("Connection: reconnecting to ") + server.region());
        const bool ok = co_await _connection.reconnect(server);
        if (!self || generation != _generation)
            co_return;
        if (ok) {
            Logger::info(QStringLiteral("Connection: reconnected"));
            setReconnecting(false);
            emit reconnected(server.region());
            co_return;
        }
    }
    setReconnecting(false);
    emit gaveUp(notMendedText());
}

void ConnectionKeeper::giveUpForTooMany()
{
    Logger::warning(QStringLiteral("Connection: too many reconnects, giving up"));
    emit gaveUp(tr("Соединение прерывается слишком часто: автоматическое переподключение остановлено"));
}

QString ConnectionKeeper::notMendedText() const
{
    const std::optional<ConnectFailure> failure = _connection.failure();
    return tr("Не удалось восстановить соединение") +
           (failure ? QStringLiteral(": ") + failure->userText() : QString());
}

void ConnectionKeeper::onSystemEvent(const QString &what)
{
    // One event can follow closely on another, such as a network change after a resume; _verifying
    // lets the first start the check and drops the second.
    if (!_connection.isConnected() || _verifying || _reconnecting || _restarting)
        return;
    Logger::info(QStringLiteral("Connection: checking the tunnel after a ") + what);
    _verifying = true;
    DetachedTask::start(_verifyAfterEvent(_generation), QStringLiteral("Connection check failed"));
}

QCoro::Task<> ConnectionKeeper::_verifyAfterEvent(quint64 generation)
{
    const QPointer<ConnectionKeeper> self(this);
    const bool works = co_await _health.recheck();
    if (!self || generation != _generation)
        co_return;
    if (works || !_connection.isConnected()) {
        _verifying = false;
        co_return;
    }
    // A restart costs an attempt from the same budget as a reconnect, so a tunnel that keeps
    // failing its check ends here too, with the connection taken down.
    if (!takeAttempt()) {
        _verifying = false;
        co_await _connection.disconnectUnrequested();
        if (self)
            giveUpForTooMany();
        co_return;
    }
    Logger::info(QStringLiteral("Connection: the tunnel does not work, restarting the core"));
    // Set before the core stops: onConnectionChanged() then leaves the health watch alone while
    // the connection goes down and up, and the code below starts it again itself.
    _restarting = true;
    _health.stop();
    const bool restarted = co_await _connection.restart();
    if (!self || generation != _generation)
        co_return;
    _restarting = false;
    _verifying = false;
    if (!restarted) {
        onConnectionChanged();
        emit gaveUp(notMendedText());
        co_return;
    }
    // The restarted connection's first check is its verdict.
    const ServerModel server = *_connection.currentServer();
    _health.watch();
    const bool mended = co_await _health.recheck();
    if (self && generation == _generation && mended)
        emit reconnected(server.region());
}

bool ConnectionKeeper::takeSwitch()
{
    const auto now = std::chrono::steady_clock::now();
    // With the defaults, switches at minutes 0, 1 and 2 use up this budget; one at minute 5 is
    // refused, and at minute 10 the first has aged out and leaves room.
    while (!_switches.empty() && now - _switches.front() >= _options.switchWindow)
        _switches.pop_front();
    if (int(_switches.size()) >= _options.switchLimit)
        return false;
    _switches.push_back(now);
    return true;
}

QCoro::Task<> ConnectionKeeper::_switchAway(quint64 generation)
{
    const QPointer<ConnectionKeeper> self(this);
    // A second check in a row: one failed check is not yet a reason to leave.
    const bool works = co_await _health.recheck();
    if (!self || generation != _generation)
        co_return;
    if (works || _health.state() != TunnelHealth::State::serverUnreachable || !_connection.isConnected() || !_server) {
        _switching = false;
        co_return;
    }
    // Copied, because onConnectionChanged() overwrites _server once the new connection stands,
    // while the notice at the end still needs the old region.
    const ServerModel from = *_server;
    if (!takeSwitch()) {
        Logger::warning(QStringLiteral("Connection: switched servers too often; staying on ") + from.region());
        _switching = false;
        co_return;
    }
    const std::optional<ServerModel> to = co_await _servers.findWorkingServer(from.id());
    if (!self || generation != _generation)
        co_return;
    // The search takes time: the old server may have come back or the connection gone meanwhile,
    // and then nothing is switched.
    if (!to || !_connection.isConnected() || _health.state() != TunnelHealth::State::serverUnreachable) {
        if (!to)
            Logger::warning(QStringLiteral("Connection: no other server works; staying on ") + from.region());
        _switching = false;
        co_return;
    }
    Logger::info(QStringLiteral("Connection: %1 is out of reach, switching to %2").arg(from.region(), to->region()));
    // The next start connects to it, as the notice says.
    _servers.selectServer(*to);
    const bool switched = co_await _connection.reconnect(*to);
    if (!self || generation != _generation)
        co_return;
    _switching = false;
    if (switched)
        emit switchedServer(from.region(), to->region());
}

std::optional<ServerModel> ConnectionKeeper::fastestOtherServer() const
{
    const std::optional<ServerModel> current = _connection.currentServer();
    return _servers.fastestMeasured(current ? current->id() : QString());
}

QCoro::Task<bool> ConnectionKeeper::switchToFastestServer()
{
    const std::optional<ServerModel> fastest = fastestOtherServer();
    if (!fastest)
        co_return false;
    Logger::info(QStringLiteral("Connection: switching to the fastest server, ") + fastest->region());
    // The choice is made before the connect and not taken back here when the connect fails.
    _servers.selectServer(*fastest);
    co_return co_await _connection.connect(*fastest);
}
