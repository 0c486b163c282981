/*
 * Turns the shadow lists of VpnColors into Qt graphics effects, nullptr for an empty list; each
 * effect is new and has no parent, so the caller must give it to a widget or delete it.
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
    if (shadows.isEmpty())
        return nullptr;
    VpnColors::Shadow combined = shadows.last();
    // With the light look's shadow (alpha 10 of 255) the layers have about 0.039 and 0.020, so the
    // combined one gets about 0.059, at offset 4 and blur 16.
    combined.color = VpnColors::withOpacity(shadows.first().color, shadows.first().color.alphaF() + shadows.last().color.alphaF());
    return effect(combined);
}

QGraphicsEffect *VpnElevation::buttonEffect()
{
    const QList<VpnColors::Shadow> shadows = VpnColors::buttonShadow();
    return shadows.isEmpty() ? nullptr : effect(shadows.first());
}
