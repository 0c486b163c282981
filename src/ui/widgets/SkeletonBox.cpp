/*
 * Paints a muted rounded rectangle of fixed height, with a width either fixed or left to the
 * layout.
 */
#include "ui/widgets/SkeletonBox.h"

#include <QPainter>

#include "ui/theme/VpnColors.h"

SkeletonBox::SkeletonBox(int width, int height, qreal radius, QWidget *parent)
    : QWidget(parent)
    , _radius(radius)
{
    if (width > 0)
        setFixedWidth(width);
    else
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(height);
}

void SkeletonBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(VpnColors::surfaceMuted());
    // Limits the radius to half the shorter side: a 40×10 box with radius 8 uses 5, giving fully
    // round ends.
    const qreal radius = qMin(_radius, qMin(width(), height()) / 2.0);
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
}
