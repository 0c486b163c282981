#pragma once

#include <chrono>
#include <functional>

#include <QColor>
#include <QString>
#include <QUrl>

#include "ui/theme/Looks.h"

class QWidget;

// What a screen may ask of the window it lives in: the page stack, the named routes,
// notices at the bottom and opening web addresses. The app root implements it; screens
// receive it with the holders they use.
class Pages
{
public:
    virtual ~Pages() = default;

    // "/auth" and "/home" replace every page; "/split-tunneling", "/servers" and
    // "/settings" slide in on top.
    virtual void openRoute(const QString &route) = 0;
    // Slides `page` in on top of the current one and takes it.
    virtual void pushPage(QWidget *page) = 0;
    // Slides the top page out (never the first one).
    virtual void popPage() = 0;
    // Whether `widget` is one of the pages, or inside one.
    virtual bool isPageShown(const QWidget *widget) const = 0;
    virtual void showNotice(const QString &text, ColorRole color, std::chrono::milliseconds duration,
                            const QString &detail = {}, const QString &actionLabel = {},
                            std::function<void()> action = {}) = 0;
    // Opens only http and https addresses; false for any other or when the opener fails.
    virtual bool openUrl(const QUrl &url) const = 0;
};
