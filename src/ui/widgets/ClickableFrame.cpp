/*
 * Runs a stored callback for a left click, a key press or press(), provided the frame is clickable
 * and a callback is set. Without both, the events just go to QFrame.
 */
#include "ui/widgets/ClickableFrame.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include "ui/widgets/PressableAccessible.h"

ClickableFrame::ClickableFrame(std::function<void()> onClick, QWidget *parent)
    : QFrame(parent)
    , _onClick(std::move(onClick))
{
    PressableAccessible::install();
    setClickable(true);
}

void ClickableFrame::press()
{
    if (_clickable && _onClick)
        _onClick();
}

void ClickableFrame::setClickable(bool clickable)
{
    _clickable = clickable;
    setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // Without a focus policy the frame also drops out of the Tab order while it is not clickable.
    setFocusPolicy(clickable ? Qt::StrongFocus : Qt::NoFocus);
}

void ClickableFrame::mouseReleaseEvent(QMouseEvent *event)
{
    // Releasing outside the frame does not count, so a press can be cancelled by dragging away.
    if (_clickable && _onClick && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        _onClick();
    QFrame::mouseReleaseEvent(event);
}

void ClickableFrame::keyPressEvent(QKeyEvent *event)
{
    if (_clickable && _onClick
        && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        press();
        return;
    }
    QFrame::keyPressEvent(event);
}
