/*
 * Listens without naming a port, so the system picks a free one, and keeps each listener open
 * until return so later picks differ.
 */
#include "utils/FreePorts.h"

#include <memory>
#include <vector>

#include <QTcpServer>

QList<quint16> FreePorts::onLoopback(qsizetype count)
{
    std::vector<std::unique_ptr<QTcpServer>> held;
    QList<quint16> ports;
    for (qsizetype i = 0; i < count; ++i) {
        auto server = std::make_unique<QTcpServer>();
        if (!server->listen(QHostAddress::LocalHost))
            return {};
        ports.append(server->serverPort());
        held.push_back(std::move(server));
    }
    return ports;
}
