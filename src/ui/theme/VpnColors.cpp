/*
 * Turns a latency into a colour through the grade pingQuality() gives it, so no thresholds are
 * kept here.
 */
#include "ui/theme/VpnColors.h"

#include "models/PingQuality.h"

QColor VpnColors::latencyColor(std::optional<int> milliseconds)
{
    switch (pingQuality(milliseconds)) {
    case PingQuality::excellent:
        return success;
    case PingQuality::good:
        return latencyGood;
    case PingQuality::fair:
        return warning;
    case PingQuality::poor:
        return danger;
    // Leaving the switch also covers a value outside the enumerators.
    case PingQuality::unknown:
        break;
    }
    return textSecondary;
}
