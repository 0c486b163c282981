/*
 * Paints a muted circle inside a fixed-size widget that includes its own margin.
 */
#include "ui/widgets/SkeletonCircle.h"

#include <QPainter>

#include "ui/theme/VpnColors.h"

SkeletonCircle::SkeletonCircle(QMargins margin, int diameter, QWidget *parent)
    : QWidget(parent)
    , _margin(margin)
{
    // A diameter of 40 with margins of 8 makes a 56×56 widget; paintEvent removes the margins
    // again, leaving 40.
    setFixedSize(diameter + margin.left() + margin.right(), diameter + margin.top() + margin.bottom());
}

void SkeletonCircle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(VpnColors::surfaceMuted());
    painter.drawEllipse(QRectF(rect().marginsRemoved(_margin)));
}
