#pragma once

#include <QString>

// Why a connect failed or a connection ended: a code with its detail. The supervisor's
// English error line stays in the log; userText() is what a screen shows.
struct ConnectFailure
{
    enum class Kind {
        portBusy,          // detail: the port
        coreMissing,
        coreStartFailed,   // detail: the system's reason
        socksTimeout,
        coreExitedStarting,
        coreReported,      // detail: the core's own failure line
        coreDied,          // a standing connection's core ended without a line of its own
        proxyFailed,       // connected, but the system proxy could not be switched on
        wholeSystemFailed, // every program's traffic could not be sent through the core
        other,             // detail: the error
    };

    Kind kind = Kind::other;
    QString detail;

    QString userText() const;
    bool operator==(const ConnectFailure &other) const = default;
};
