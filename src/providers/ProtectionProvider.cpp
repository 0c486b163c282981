/*
 * Keeps a state that mirrors the block held by the helper, and decides when that block is made or
 * lifted. refresh() asks the helper and translates its answer into the state; holdClosed() blocks
 * and then refreshes, while lift() sets the state itself. Two signals of the connection work as a
 * pair: requested leaves a mark and actionFinished consumes it in afterAction(), so the mark has
 * to be set first for a disconnect to lift the block.
 */
#include "providers/ProtectionProvider.h"

#include <QPointer>

#include "platform/ProtectionHelper.h"
#include "providers/VpnProvider.h"
#include "services/SettingsService.h"
#include "utils/Logger.h"

ProtectionProvider::ProtectionProvider(ProtectionHelper &helper, SettingsService &settings, VpnProvider &connection,
                                       QObject *parent)
    : QObject(parent)
    , _helper(helper)
    , _settings(settings)
    , _connection(connection)
{
    connect(&_helper, &ProtectionHelper::changed, this, [this] { refresh(); });
    connect(&_helper, &ProtectionHelper::vanished, this, [this] {
        if (_state == State::off)
            return;
        Logger::warning(QStringLiteral("Protection: the helper ended; the kernel removed its rules with it"));
        setState(State::interrupted);
    });
    connect(&_connection, &VpnProvider::requested, this, [this] { _requested = true; });
    connect(&_connection, &VpnProvider::actionFinished, this, [this] { afterAction(); });
    // Turning the setting off lifts a block it made; choosing "Всегда" while disconnected
    // blocks at once.
    connect(&_settings, &SettingsService::changed, this, [this] {
        // Turning the setting off while guarding does nothing yet; afterAction() lifts that block
        // once a requested disconnect is over.
        const AppSettings settings = _settings.settings();
        if (!settings.blockWithoutVpn() && _state == State::blocked)
            lift();
        else if (settings.blockWithoutVpn() && settings.blockAlways() && _state == State::off
                 && _connection.status() == VpnStatus::disconnected && !_connection.isActionInProgress())
            holdClosed();
    });
}

bool ProtectionProvider::isAvailable() const
{
    return _helper.isAvailable();
}

void ProtectionProvider::setState(State state)
{
    if (state == _state)
        return;
    _state = state;
    emit changed();
}

QCoro::Task<> ProtectionProvider::refresh()
{
    const QPointer<ProtectionProvider> self(this);
    const std::optional<ProtectionHelper::State> held = co_await _helper.state(false);
    if (!self || !held)
        co_return;
    // Interrupted is kept as long as the helper is not running, since a refresh would otherwise
    // replace it with off and hide that the protection ended unexpectedly.
    if (!held->blocked)
        setState(_state == State::interrupted && !_helper.isRunning() ? State::interrupted : State::off);
    else
        setState(held->coreRunning ? State::guarding : State::blocked);
}

QCoro::Task<> ProtectionProvider::start()
{
    const QPointer<ProtectionProvider> self(this);
    // The decisions below read _state, which is only the initial off until the helper has
    // answered.
    co_await refresh();
    if (!self)
        co_return;
    if (_state == State::blocked)
        Logger::warning(QStringLiteral("Protection: the internet is blocked since an earlier run"));
    const AppSettings settings = _settings.settings();
    if (_state == State::off && settings.blockWithoutVpn() && settings.blockAlways() && _helper.isAvailable())
        co_await holdClosed();
}

QCoro::Task<> ProtectionProvider::holdClosed()
{
    const QPointer<ProtectionProvider> self(this);
    const ProtectionHelper::Reply reply = co_await _helper.block(_settings.settings().lanAccess());
    if (!self)
        co_return;
    if (!reply.ok)
        Logger::error(QStringLiteral("Protection: the block could not be made: ") + reply.error);
    // The state is read back from the helper rather than assumed, so a block that failed is not
    // shown as standing.
    co_await refresh();
}

// std::exchange() clears the mark even when the action ended connected. A requested connect thus
// leaves nothing behind that could make a later, unrequested stop lift the block.
QCoro::Task<> ProtectionProvider::afterAction()
{
    // Only once a disconnect someone asked for is over: a switch of servers passes through
    // a stopped core and must not open the block for that moment.
    if (!std::exchange(_requested, false) || _connection.status() != VpnStatus::disconnected)
        co_return;
    const AppSettings settings = _settings.settings();
    if (settings.blockWithoutVpn() && settings.blockAlways())
        co_return;
    if (_state == State::guarding || _state == State::blocked)
        co_await lift();
}

QCoro::Task<bool> ProtectionProvider::lift()
{
    const QPointer<ProtectionProvider> self(this);
    const ProtectionHelper::Reply reply = co_await _helper.unblock();
    if (!self)
        co_return false;
    // On failure the state stays as it was, because the block may still stand.
    if (!reply.ok) {
        Logger::error(QStringLiteral("Protection: the block could not be lifted: ") + reply.error);
        co_return false;
    }
    Logger::info(QStringLiteral("Protection: the block is lifted"));
    setState(State::off);
    co_return true;
}

QCoro::Task<> ProtectionProvider::leave()
{
    const AppSettings settings = _settings.settings();
    if (_state == State::off || (settings.blockWithoutVpn() && settings.blockAlways()))
        co_return;
    co_await lift();
}
