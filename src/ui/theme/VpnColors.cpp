/*
 * Holds the one palette that the colour accessors read, and turns a latency's grade into a colour
 * role.
 */
#include "ui/theme/VpnColors.h"

#include "models/PingQuality.h"

VpnPalette &VpnColors::current()
{
    // Built on first use, so colours read before any setActive() come from the light look.
    static VpnPalette palette = VpnPalette::lightLook();
    return palette;
}

ColorRole VpnColors::latencyRole(std::optional<int> milliseconds)
{
    switch (pingQuality(milliseconds)) {
    case PingQuality::excellent:
        return successText;
    case PingQuality::good:
        return latencyGood;
    case PingQuality::fair:
        return warningText;
    case PingQuality::poor:
        return dangerText;
    case PingQuality::unknown:
        break;
    }
    return textSecondary;
}
