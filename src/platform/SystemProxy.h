#pragma once

#include <QCoroTask>

// The per-user system proxy, pointed at the core's local inbounds (HTTP and HTTPS on
// 127.0.0.1:10809, SOCKS on 127.0.0.1:10808) while a connection stands. Operations never
// throw: failures are logged to the application log and reported by the result.
class SystemProxy
{
public:
    virtual ~SystemProxy() = default;

    // True when the proxy was switched on.
    virtual QCoro::Task<bool> enableHttpAndSocksProxy() = 0;
    // True when the proxy was switched off.
    virtual QCoro::Task<bool> disableProxy() = 0;
    // True when the system proxy is on and points exactly at the client's inbounds.
    virtual QCoro::Task<bool> isOwnProxyEnabled() = 0;
};
