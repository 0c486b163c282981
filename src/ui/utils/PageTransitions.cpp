/*
 * Animates a page's position between x = 0 and its parent's right edge, keeping its y.
 */
#include "ui/utils/PageTransitions.h"

#include <QPropertyAnimation>
#include <QWidget>

QAbstractAnimation *PageTransitions::slideTransition(QWidget *page, bool entering)
{
    auto *animation = new QPropertyAnimation(page, "pos", page);
    const QPoint rest(0, page->y());
    // Widths are read once, so the geometry must be settled before the call. A page without a
    // parent moves by its own width.
    const QPoint outside(page->parentWidget() ? page->parentWidget()->width() : page->width(), page->y());
    animation->setDuration(durationMs);
    animation->setEasingCurve(QEasingCurve::InOutCubic);
    animation->setStartValue(entering ? outside : rest);
    animation->setEndValue(entering ? rest : outside);
    return animation;
}
