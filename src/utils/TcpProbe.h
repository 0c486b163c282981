#pragma once

#include <chrono>

#include <QCoroTask>
#include <QString>

// Opens (and at once closes) a direct TCP connection, bypassing any proxy. A refused
// port answers at once; only a silent one costs the whole time-out.
class TcpProbe
{
public:
    static QCoro::Task<bool> canConnect(QString host, quint16 port, std::chrono::milliseconds timeout);
};
