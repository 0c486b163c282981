#pragma once

#include <optional>

// How good a server's latency is, for display.
enum class PingQuality { excellent, good, fair, poor, unknown };

// Below 50 ms excellent, below 100 good, below 200 fair, else poor; none is unknown.
constexpr PingQuality pingQuality(std::optional<int> milliseconds)
{
    if (!milliseconds)
        return PingQuality::unknown;
    if (*milliseconds < 50)
        return PingQuality::excellent;
    if (*milliseconds < 100)
        return PingQuality::good;
    if (*milliseconds < 200)
        return PingQuality::fair;
    return PingQuality::poor;
}
