#pragma once

#include <array>

#include <QString>
#include <QtGlobal>

// The core's inbounds on 127.0.0.1: the system proxy points at the first two, the
// statistics client asks the third. Fixed, so that the user's other programs find them.
struct LocalPorts
{
    static constexpr quint16 socks = 10808;
    static constexpr quint16 http = 10809;
    static constexpr quint16 api = 10085;
    static constexpr std::array<quint16, 3> all{socks, http, api};

    // "10808" and the like, as settings tools write ports.
    static QString text(quint16 port) { return QString::number(port); }
};
