#pragma once

#include <optional>
#include <variant>

#include <QHostAddress>
#include <QString>

#include "utils/Json.h"

// What the helper lets a caller's core configuration be, before it runs the core with
// CAP_NET_ADMIN: inbounds on loopback only (SOCKS, HTTP, the statistics API and the
// transparent dokodemo-door), no file named anywhere (no log files, certificate or key
// files, "ext:" rule files), and one proxy outbound to a server given as an address, not a
// name. Every outbound's sockets get the helper's mark. A pure computation.
class CoreConfigCheck
{
public:
    struct Checked
    {
        Json config;                              // with the marks set
        QHostAddress serverAddress;
        quint16 serverPort = 0;
        std::optional<quint16> transparentPort;   // the tproxy inbound, when there is one
        bool hasDirectRoute = false;              // some traffic leaves through a freedom outbound
    };

    // The checked document, or why it is refused.
    static std::variant<Checked, QString> check(const QByteArray &text, quint32 coreMark);
};
