/*
 * Draws a three-quarter arc whose start angle comes from an endless animation; the show and hide
 * events start and stop it, so a hidden ring asks for no repaints.
 */
#include "ui/widgets/ProgressRing.h"

#include <QPainter>
#include <QVariantAnimation>

#include "ui/theme/VpnColors.h"

ProgressRing::ProgressRing(int diameter, ColorRole color, QWidget *parent)
    : QWidget(parent)
    , _diameter(diameter)
    , _color(color)
    , _animation(new QVariantAnimation(this))
{
    setFixedSize(diameter, diameter);
    Looks::accessibleName(this, translatedBy<ProgressRing>(QT_TR_NOOP("Загрузка")));
    _animation->setStartValue(0.0);
    _animation->setEndValue(360.0);
    _animation->setDuration(1000);
    _animation->setLoopCount(-1);
    connect(_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        _angle = value.toReal();
        update();
    });
}

void ProgressRing::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    _animation->start();
}

void ProgressRing::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    _animation->stop();
}

void ProgressRing::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A tenth of the diameter: 3.6 for 36, and 2 from 20 down.
    const qreal stroke = qMax(2.0, _diameter / 10.0);
    QPen pen(_color(), stroke, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    // The pen is centred on its path, so half the stroke is taken off each side to keep it inside
    // the widget.
    const QRectF arc = QRectF(rect()).adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    // Qt counts arcs in sixteenths of a degree, counter-clockwise; the minus turns the ring
    // clockwise.
    painter.drawArc(arc, int(-_angle * 16), 270 * 16);
}
