/*
 * Turns the shadow values of VpnColors into Qt effects. Each call allocates a new one without a
 * parent; QWidget::setGraphicsEffect() takes ownership.
 */
#include "ui/theme/VpnElevation.h"

#include <QGraphicsDropShadowEffect>

namespace {
QGraphicsEffect *effect(const VpnColors::Shadow &shadow)
{
    auto *result = new QGraphicsDropShadowEffect;
    result->setColor(shadow.color);
    result->setOffset(shadow.offset);
    result->setBlurRadius(shadow.blur);
    return result;
}
} // namespace

QGraphicsEffect *VpnElevation::cardEffect()
{
    const QList<VpnColors::Shadow> shadows = VpnColors::cardShadow();
    VpnColors::Shadow combined = shadows.last();
    // 0.04 + 0.02 gives black at about 0.06, with offset (0, 4) and blur 16.
    combined.color = VpnColors::withOpacity(Qt::black, shadows.first().color.alphaF() + shadows.last().color.alphaF());
    return effect(combined);
}

QGraphicsEffect *VpnElevation::buttonEffect()
{
    return effect(VpnColors::buttonShadow().first());
}
