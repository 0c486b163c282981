#pragma once

#include <QCoroTask>

#include "models/VpnStatus.h"

// What the account side needs of the connection holder: its status and a disconnect
// that sign-out and expiry can rely on.
class ConnectionHolder
{
public:
    virtual ~ConnectionHolder() = default;
    virtual VpnStatus status() const = 0;
    // Waits for a connect or disconnect under way to finish, then disconnects, so that
    // the core is stopped and the proxy back even when a connect was running. True when
    // disconnected afterwards.
    virtual QCoro::Task<bool> disconnectWhenIdle() = 0;
};
