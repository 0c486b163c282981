#pragma once

#include <QString>

// What the tray tells of the connection: its icon, its tool tip and the connect entry of its
// menu are drawn from this one value.
struct TrayState
{
    enum class Look { disconnected, connecting, checking, disconnecting, connected, trouble };

    Look look = Look::disconnected;
    QString server;             // the connection's server; empty when none
    bool actionRunning = false; // a connect or disconnect under way: the entry is refused

    bool connected() const { return look == Look::connected || look == Look::checking || look == Look::trouble; }
    bool operator==(const TrayState &other) const = default;
};
