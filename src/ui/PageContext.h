#pragma once

#include <QPointer>
#include <QWidget>

#include "providers/ScreenContext.h"

class MyApp;

// What a page of the app root reaches: whether it is still shown, the holders, the
// notices and the routes. Pages hold it as a shared pointer; operations that outlive a
// page hold it weakly.
class PageContext : public ScreenContext
{
public:
    PageContext(MyApp &app, QWidget *page)
        : _app(app)
        , _page(page)
    {
    }

    bool isShown() const override;
    ConnectionHolder *connectionHolder() override;
    SubscriptionProvider *subscriptionProvider() override;
    void showNotice(const QString &text, const QString &color, std::chrono::milliseconds duration) override;
    void openRoute(const QString &route) override;

    MyApp &app() const { return _app; }

private:
    MyApp &_app;
    QPointer<QWidget> _page;
};
