/*
 * Wraps a child widget and turns a mouse press, a key or an accessibility action into one
 * callback. A mouse press shrinks the child through the animated scale property, whose setter
 * recomputes the child's geometry; every completed tap then goes through tapUp(), which restores
 * the size and runs the callback.
 */
#include "ui/widgets/ScaleButton.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPropertyAnimation>

#include "ui/widgets/PressableAccessible.h"
#include "utils/Logger.h"


ScaleButton::ScaleButton(QWidget *child, std::function<void()> onTap, qreal pressedScale, QWidget *parent)
    : QWidget(parent)
    , _child(child)
    , _onTap(std::move(onTap))
    , _pressedScale(pressedScale)
    , _animation(new QPropertyAnimation(this, "scale", this))
{
    PressableAccessible::install();
    _child->setParent(this);
    // Lets mouse events through the child, so that this widget receives the press wherever it
    // lands.
    _child->setAttribute(Qt::WA_TransparentForMouseEvents);
    _animation->setDuration(100);
    _animation->setEasingCurve(QEasingCurve::InOutCubic);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(_child->sizePolicy());
}

void ScaleButton::setScale(qreal scale)
{
    _scale = scale;
    const QSizeF scaled = QSizeF(size()) * scale;
    // Centres the scaled child: in a 200 × 40 widget a scale of 0.95 gives 190 × 38 at (5, 1).
    _child->setGeometry(QRectF(QPointF((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled).toRect());
}

QSize ScaleButton::sizeHint() const
{
    return _child->sizeHint();
}

void ScaleButton::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // No layout manages the child, so its geometry is recomputed at the current scale on each
    // resize.
    setScale(_scale);
}

void ScaleButton::animateTo(qreal scale)
{
    _animation->stop();
    // Starts from the scale reached so far, so a release in the middle of shrinking does not jump.
    _animation->setStartValue(_scale);
    _animation->setEndValue(scale);
    _animation->start();
}

void ScaleButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    _pressed = true;
    Logger::debug(QStringLiteral("🟣 [ScaleButton] onTapDown вызван"));
    animateTo(_pressedScale);
}

void ScaleButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !_pressed)
        return QWidget::mouseReleaseEvent(event);
    _pressed = false;
    // Releasing outside the widget cancels the tap: the size is restored but the action does not
    // run.
    if (!rect().contains(event->position().toPoint())) {
        animateTo(1.0);
        Logger::debug(QStringLiteral("🟣 [ScaleButton] onTapCancel вызван"));
        return;
    }
    tapUp();
}

void ScaleButton::keyPressEvent(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Space && event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return QWidget::keyPressEvent(event);
    press();
}

void ScaleButton::press()
{
    Logger::debug(QStringLiteral("🟣 [ScaleButton] onTapDown вызван"));
    tapUp();
}

void ScaleButton::tapUp()
{
    Logger::debug(QStringLiteral("🟣 [ScaleButton] onTapUp вызван"));
    animateTo(1.0);
    if (!_onTap) {
        Logger::warning(QStringLiteral("⚠️ [ScaleButton] widget.onTap == null!"));
        return;
    }
    Logger::info(QStringLiteral("🟣 [ScaleButton] Вызываем widget.onTap()"));
    // The action comes last, after which neither this method nor its callers touch the object.
    _onTap();
}
