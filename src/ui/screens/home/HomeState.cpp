/*
 * Condenses the providers into one plain value that the home screen's cards can be drawn from and
 * compared by. It only reads the providers and keeps nothing between calls. The order matters: the
 * status look is settled first, then a rejected key may override it, and only then is the server
 * part filled, because its shortcut depends on what the status part offers.
 */
#include "ui/screens/home/HomeState.h"

#include "models/IpInfo.h"
#include "providers/AuthProvider.h"
#include "providers/ConnectionKeeper.h"
#include "providers/PublicAddressProvider.h"
#include "providers/ServerProvider.h"
#include "providers/TunnelHealth.h"
#include "providers/VpnProvider.h"

HomeState HomeState::of(const VpnProvider &connection, const ServerProvider &servers, const ConnectionKeeper &keeper,
                        const AuthProvider &auth, const PublicAddressProvider &address, bool showStatistics,
                        const QString &speed)
{
    using Look = Status::Look;
    HomeState state;
    const VpnStatus status = connection.status();
    const bool connected = status == VpnStatus::connected;
    const std::optional<ServerModel> current = connection.currentServer();

    Status &shown = state.status;
    // Both conditions are needed, as the region and flag come from the current server. Connected
    // without a current server falls to the other branch and reads as idle.
    if (connected && current) {
        switch (keeper.health().state()) {
        case TunnelHealth::State::healthy:
            shown.look = Look::connected;
            break;
        case TunnelHealth::State::serverUnreachable:
            shown.look = Look::unreachable;
            shown.offerFastest = keeper.fastestOtherServer().has_value();
            break;
        case TunnelHealth::State::noNetwork:
            shown.look = Look::offline;
            break;
        case TunnelHealth::State::unknown:
            shown.look = Look::checking;
            break;
        }
        shown.region = current->region();
        shown.flag = current->effectiveFlagEmoji().value_or(QString());
    } else {
        shown.look = status == VpnStatus::connecting      ? Look::connecting
                     : status == VpnStatus::disconnecting ? Look::disconnecting
                                                          : Look::idle;
    }

    // A key the service no longer accepts is said, unless a connection still carries
    // traffic (it works, for now).
    if (auth.isKeyRejected() && shown.look != Look::connected && shown.look != Look::checking
        && shown.look != Look::connecting && shown.look != Look::disconnecting) {
        // Reached from idle, unreachable or offline. Withdrawing the offer also brings back the
        // server card's own shortcut: unreachable with another server gives offerFastest true and
        // fastestShown false, and a rejected key turns them into false and true.
        shown.look = Look::keyRejected;
        shown.offerFastest = false;
    }

    Server &server = state.server;
    if (const std::optional<ServerModel> &selected = servers.selectedServer()) {
        server.shown = true;
        server.connected = connected;
        server.region = selected->region();
        server.ping = selected->ping();
        // The selected server may differ from the one in use. A failed measurement is not reported
        // for the server that carries the present connection.
        const bool inUse = connected && current && current->id() == selected->id();
        if (const std::optional<RealDelay> delay = servers.realDelay(selected->id()); delay && !delay->works() && !inUse)
            server.failure = delay->reason;
    }
    server.pinging = servers.isPinging();
    server.choosing = servers.isChoosing();
    // Read after the rejected key check, which may have cleared offerFastest.
    server.fastestShown = !shown.offerFastest;

    state.statistics.shown = connected && showStatistics;
    // Whole seconds, rounded down: 61999 ms gives 61 s. Without a connection or a duration the
    // time stays zero.
    if (const std::optional<std::chrono::milliseconds> duration = connection.connectionDuration(); connected && duration)
        state.statistics.time = std::chrono::duration_cast<std::chrono::seconds>(*duration);
    state.statistics.speed = speed;

    state.address.loading = address.isLoading();
    state.address.ip = address.ipInfo().ip();
    state.address.location = address.ipInfo().fullLocation();
    return state;
}
