#pragma once

#include <QList>

#include "ui/theme/VpnColors.h"

class QGraphicsEffect;

// The card shadow (none on a dark palette: nullptr). A widget carries one graphics
// effect, so a card gets the larger of the two shadows with the two opacities added.
class VpnElevation
{
public:
    static QList<VpnColors::Shadow> card() { return VpnColors::cardShadow(); }
    static QGraphicsEffect *cardEffect();
    static QGraphicsEffect *buttonEffect();
};
