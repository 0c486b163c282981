#pragma once

#include <QCoroTask>

#include "models/VpnStatus.h"

// What the account side needs of the connection holder: its status and a disconnect.
class ConnectionHolder
{
public:
    virtual ~ConnectionHolder() = default;
    virtual VpnStatus status() const = 0;
    // True when disconnected afterwards.
    virtual QCoro::Task<bool> disconnect() = 0;
};
