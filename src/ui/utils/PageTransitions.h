#pragma once

class QAbstractAnimation;
class QWidget;

// The slide-in page transition: the page starts one full width to the right and slides
// to rest on an ease-in-out cubic curve; leaving plays the same motion backwards.
class PageTransitions
{
public:
    static constexpr int durationMs = 300;
    // An animation of `page`'s position inside its parent; not started, owned by the page.
    static QAbstractAnimation *slideTransition(QWidget *page, bool entering = true);
};
