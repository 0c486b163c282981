/*
 * Lays a moving highlight over a child widget by keeping a picture of what the child paints and
 * using it as a stencil. The animation changes _t, bandRect turns that into a position, and the
 * overlay paints the band through the stencil. The picture is not retaken on each frame but on
 * show, on a resize or move, and in setT. Sweeping starts with showEvent and stops with hideEvent,
 * so a hidden widget causes no repaints.
 */
#include "ui/widgets/ShimmerLoading.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include "ui/theme/VpnColors.h"

class ShimmerLoading::Overlay : public QWidget
{
public:
    explicit Overlay(ShimmerLoading *owner)
        : QWidget(owner)
        , _owner(owner)
    {
        // The overlay covers the child, so without this it would take the clicks meant for it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const QRectF band = _owner->bandRect();
        if (_owner->_mask.isNull() || !band.intersects(QRectF(rect())))
            return;
        // Painting on the copy detaches it, so the stored mask stays whole for the next frame.
        QImage layer = _owner->_mask;
        {
            QPainter masked(&layer);
            // SourceIn keeps the gradient only where the layer already has opacity. Outside the
            // band the gradient continues its transparent end colours, so filling the whole
            // rectangle also erases the mask there.
            masked.setCompositionMode(QPainter::CompositionMode_SourceIn);
            QLinearGradient gradient(band.topLeft(), band.topRight());
            gradient.setColorAt(0, VpnColors::withOpacity(VpnColors::surface(), 0));
            gradient.setColorAt(0.5, VpnColors::withOpacity(VpnColors::surface(), 0.5));
            gradient.setColorAt(1, VpnColors::withOpacity(VpnColors::surface(), 0));
            masked.fillRect(QRectF(rect()), gradient);
        }
        QPainter painter(this);
        painter.drawImage(QPointF(0, 0), layer);
    }

private:
    ShimmerLoading *_owner;
};

ShimmerLoading::ShimmerLoading(QWidget *child, int periodMs, QWidget *parent)
    : QWidget(parent)
    , _child(child)
    , _overlay(nullptr)
    , _animation(new QVariantAnimation(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_child);
    // Created after the child and kept out of the layout, so it lies on top and resizeEvent has to
    // size it.
    _overlay = new Overlay(this);
    _overlay->raise();
    _child->installEventFilter(this);
    _animation->setStartValue(-2.0);
    _animation->setEndValue(2.0);
    _animation->setDuration(periodMs);
    _animation->setEasingCurve(QEasingCurve::InOutQuad);
    _animation->setLoopCount(-1);
    connect(_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        _t = value.toReal();
        _overlay->update();
    });
}

void ShimmerLoading::setT(qreal t)
{
    _animation->stop();
    _t = t;
    // Taken at once, not deferred, so the held frame has a current mask.
    refreshMask();
    _overlay->update();
}

bool ShimmerLoading::isSweeping() const
{
    return _animation->state() == QAbstractAnimation::Running;
}

QRectF ShimmerLoading::bandRect() const
{
    const QRectF bounds(_child->geometry());
    // For a child 200 wide at x = 0, t = 0.5 gives a band from 100 to 300, and t = −2 one from
    // −400 to −200.
    return bounds.translated(_t * bounds.width(), 0);
}

QSize ShimmerLoading::sizeHint() const
{
    return _child->sizeHint();
}

QSize ShimmerLoading::minimumSizeHint() const
{
    return _child->minimumSizeHint();
}

void ShimmerLoading::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    scheduleMask();
    if (_animation->state() != QAbstractAnimation::Running)
        _animation->start();
}

void ShimmerLoading::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    _animation->stop();
}

void ShimmerLoading::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _overlay->setGeometry(rect());
    scheduleMask();
}

bool ShimmerLoading::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _child && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        scheduleMask();
    return QWidget::eventFilter(watched, event);
}

void ShimmerLoading::scheduleMask()
{
    // Rendering the child from inside its own layout pass would re-enter it: later.
    _deferredMask.request();
}

void ShimmerLoading::refreshMaskAndOverlay()
{
    refreshMask();
    _overlay->update();
}

void ShimmerLoading::refreshMask()
{
    if (width() <= 0 || height() <= 0)
        return;
    const qreal ratio = devicePixelRatioF();
    // The image is sized in device pixels: 200×100 at ratio 2 becomes 400×200, while painting on
    // it still uses logical coordinates.
    QImage mask(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    mask.setDevicePixelRatio(ratio);
    mask.fill(Qt::transparent);
    // Only what the child paints, without a background.
    _child->render(&mask, _child->pos(), QRegion(), QWidget::DrawChildren);
    _mask = mask;
}
