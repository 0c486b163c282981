#pragma once

#include <optional>

#include <QCoroTask>

#include "utils/Json.h"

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
    // True when the system proxy is on and points exactly at the client's inbounds; none
    // when the settings cannot be read (which is not "not ours").
    virtual QCoro::Task<std::optional<bool>> isOwnProxyEnabled() = 0;

    // The user's own values of every setting enableHttpAndSocksProxy() changes, in the
    // form restoreState() takes back; none when they cannot be read.
    virtual QCoro::Task<std::optional<Json>> saveState() = 0;
    // Run after disableProxy(): puts back exactly the saved values, so that a proxy the
    // user had before is on again. True when every value was written.
    virtual QCoro::Task<bool> restoreState(Json saved) = 0;

    // Both of the above at once and synchronously, for the end of a desktop session after
    // which the event loop never runs again. False where the platform has no such path (its
    // session end leaves time for the asynchronous one).
    virtual bool switchBackNow(const std::optional<Json> &saved)
    {
        Q_UNUSED(saved);
        return false;
    }
};
