#pragma once

#include <QHostAddress>
#include <QTcpServer>

// A loopback port nothing listens on: one the kernel just handed out and took back.
inline quint16 unusedLocalPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}
