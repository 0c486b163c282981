/*
 * Gives each connection state a fixed text, which the debug operator prints without quotes.
 */
#pragma once

#include <QDebug>

// The connection states, in this order: screens compare positions.
enum class VpnStatus { disconnected, connecting, connected, disconnecting, error };

inline const char *vpnStatusName(VpnStatus status)
{
    static constexpr const char *names[] = {"VpnStatus.disconnected", "VpnStatus.connecting", "VpnStatus.connected",
                                            "VpnStatus.disconnecting", "VpnStatus.error"};
    // The enum's value is the index, unchecked: connecting is 1 and gives names[1], so both lists
    // must keep one order.
    return names[int(status)];
}

inline QDebug operator<<(QDebug debug, VpnStatus status)
{
    return debug.noquote() << vpnStatusName(status);
}
