#pragma once

#include <QString>

// A latency figure as every screen says it (a TCP ping, a figure through the tunnel, a
// health check): "87ms" in Russian, "87 ms" in English.
class LatencyText
{
public:
    static QString of(int milliseconds);
};
