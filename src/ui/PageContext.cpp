/*
 * Forwards a page's requests to the app root. The page is held through a guard, so once it is
 * destroyed isShown() is false without asking the root.
 */
#include "ui/PageContext.h"

#include "providers/VpnProvider.h"
#include "ui/MyApp.h"

bool PageContext::isShown() const
{
    return _page && _app.isPageShown(_page);
}

ConnectionHolder *PageContext::connectionHolder()
{
    return &_app.vpnProvider();
}

SubscriptionProvider *PageContext::subscriptionProvider()
{
    return &_app.subscriptionProvider();
}

void PageContext::showNotice(const QString &text, const QString &color, std::chrono::milliseconds duration)
{
    // The colour arrives as text, which QColor parses, for example "#ff0000".
    _app.showNotice(text, QColor(color), duration);
}

void PageContext::openRoute(const QString &route)
{
    _app.openRoute(route);
}
