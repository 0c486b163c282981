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

    // The way back: switches off what still points at the client and puts the user's
    // `saved` values back there, then reads them back (only the settings
    // enableHttpAndSocksProxy() writes). Settings the user changed since (on any desktop
    // or connection) stay theirs. True when what was put back reads back as saved (with
    // nothing saved: when nothing points at the client any more).
    virtual QCoro::Task<bool> switchBack(std::optional<Json> saved)
    {
        const bool disabled = co_await disableProxy();
        bool written = true;
        if (saved)
            written = co_await restoreState(*saved);
        if (!disabled || !written)
            co_return false;
        if (saved) {
            const std::optional<Json> now = co_await saveState();
            co_return now && *now == *saved;
        }
        co_return (co_await isOwnProxyEnabled()) == false;
    }

    // Both of the above at once and synchronously, for the end of a desktop session after
    // which the event loop never runs again. False where the platform has no such path (its
    // session end leaves time for the asynchronous one).
    virtual bool switchBackNow(const std::optional<Json> &saved)
    {
        Q_UNUSED(saved);
        return false;
    }
};
