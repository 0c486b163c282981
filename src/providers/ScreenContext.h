#pragma once

#include <chrono>

#include <QString>

class ConnectionHolder;
class SubscriptionProvider;

// The screen an account operation was started from: whether it is still shown, the
// holders it reaches, and the notices and page changes it can make. The GUI implements
// it; tests fake it.
class ScreenContext
{
public:
    virtual ~ScreenContext() = default;

    virtual bool isShown() const = 0;
    // Null when the holder cannot be reached from this screen.
    virtual ConnectionHolder *connectionHolder() = 0;
    virtual SubscriptionProvider *subscriptionProvider() = 0;
    // A transient notice at the bottom of the window; `color` as "#RRGGBB".
    virtual void showNotice(const QString &text, const QString &color, std::chrono::milliseconds duration) = 0;
    // Opens the named page, removing every other page.
    virtual void openRoute(const QString &route) = 0;
};
