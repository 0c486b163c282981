/*
 * Turns one looping animation value into a growing, fading ring, painted under a steady glow and
 * dot. Each new value is stored in _phase and asks for a repaint. Showing the widget starts the
 * loop and hiding it stops the loop, and isPulsing() reports that state.
 */
#include "ui/widgets/PulseIndicator.h"

#include <QPainter>
#include <QRadialGradient>
#include <QVariantAnimation>

PulseIndicator::PulseIndicator(ColorRole color, int diameter, QWidget *parent)
    : QWidget(parent)
    , _color(color)
    , _diameter(diameter)
    , _animation(new QVariantAnimation(this))
{
    // Just holds the ring at its widest for the default dot: 8 × 2.5 = 20.
    setFixedSize(20, 20);
    _animation->setStartValue(0.0);
    _animation->setEndValue(1.0);
    _animation->setDuration(1500);
    _animation->setEasingCurve(QEasingCurve::OutCubic);
    _animation->setLoopCount(-1);
    connect(_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        _phase = value.toReal();
        update();
    });
}

bool PulseIndicator::isPulsing() const
{
    return _animation->state() == QAbstractAnimation::Running;
}

void PulseIndicator::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    _animation->start();
}

void PulseIndicator::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    _animation->stop();
}

void PulseIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QPointF centre = QRectF(rect()).center();
    const qreal radius = _diameter / 2.0;

    // The ring: scale 1.0 to 2.5, opacity 0.8 to 0.
    QColor ring = _color();
    ring.setAlphaF(float(0.8 * (1.0 - _phase)));
    painter.setBrush(ring);
    // Halfway, at phase 0.5, a dot of radius 4 has a ring of radius 7 at opacity 0.4.
    const qreal ringRadius = radius * (1.0 + 1.5 * _phase);
    painter.drawEllipse(centre, ringRadius, ringRadius);

    // The glow: the colour at half opacity, spread 2, fading out over blur 8.
    QRadialGradient glow(centre, radius + 2 + 4);
    QColor inner = _color();
    inner.setAlphaF(0.5f);
    QColor outer = _color();
    outer.setAlphaF(0);
    // For radius 4 this stop is at 6 / 10 = 0.6: half opacity out to 6, then a fade to nothing at
    // 10.
    glow.setColorAt((radius + 2) / (radius + 6), inner);
    glow.setColorAt(1, outer);
    painter.setBrush(glow);
    painter.drawEllipse(centre, radius + 6, radius + 6);

    // Drawn last, so the solid dot covers the middle of the ring and the glow.
    painter.setBrush(_color());
    painter.drawEllipse(centre, radius, radius);
}
