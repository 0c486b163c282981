#pragma once

#include <optional>

#include <QColor>
#include <QLinearGradient>
#include <QList>
#include <QPointF>

#include "ui/theme/VpnPalette.h"

// A colour token of the active palette, read anew each time: `VpnColors::primary`.
using ColorRole = const QColor &(*)();

// The colours every screen draws with: the tokens of the active palette. Read them when
// drawing or styling, never keep them: `setActive` (the theme controller) changes them
// all at once, and what a widget baked from them is done again through `Looks`.
class VpnColors
{
public:
    static const VpnPalette &active() { return current(); }
    static void setActive(const VpnPalette &palette) { current() = palette; }
    static bool isDark() { return current().dark; }

    static const QColor &primary() { return current().primary; }
    static const QColor &primaryText() { return current().primaryText; }
    static const QColor &onPrimary() { return current().onPrimary; }
    static const QColor &secondary() { return current().secondary; }
    static const QColor &success() { return current().success; }
    static const QColor &successText() { return current().successText; }
    static const QColor &successStrong() { return current().successStrong; }
    static const QColor &danger() { return current().danger; }
    static const QColor &dangerText() { return current().dangerText; }
    static const QColor &dangerStrong() { return current().dangerStrong; }
    static const QColor &warning() { return current().warning; }
    static const QColor &warningText() { return current().warningText; }
    static const QColor &warningStrong() { return current().warningStrong; }
    static const QColor &warningMuted() { return current().warningMuted; }
    static const QColor &info() { return current().info; }
    static const QColor &infoText() { return current().infoText; }
    static const QColor &latencyGood() { return current().latencyGood; }
    static const QColor &textPrimary() { return current().textPrimary; }
    static const QColor &textSecondary() { return current().textSecondary; }
    static const QColor &background() { return current().background; }
    static const QColor &surface() { return current().surface; }
    static const QColor &surfaceMuted() { return current().surfaceMuted; }
    static const QColor &border() { return current().border; }
    static const QColor &hover() { return current().hover; }
    static const QColor &tooltipBackground() { return current().tooltipBackground; }
    static const QColor &tooltipText() { return current().tooltipText; }

    // A colour at `opacity` (0 to 1).
    static QColor withOpacity(const QColor &color, double opacity)
    {
        QColor faded = color;
        faded.setAlphaF(float(opacity));
        return faded;
    }
    // What dims the window behind a dialog.
    static QColor scrim() { return QColor(0, 0, 0, 110); }
    static QColor statusSuccessBg() { return withOpacity(success(), 0.10); }
    static QColor statusDangerBg() { return withOpacity(danger(), 0.10); }
    static QColor statusInfoBg() { return withOpacity(info(), 0.10); }

    // `primary` at the top-left corner of `rect` to `secondary` at the bottom-right.
    static QLinearGradient primaryGradient(QPointF topLeft, QPointF bottomRight)
    {
        QLinearGradient gradient(topLeft, bottomRight);
        gradient.setColorAt(0, primary());
        gradient.setColorAt(1, secondary());
        return gradient;
    }

    struct Shadow
    {
        QColor color;
        QPointF offset;
        qreal blur;
    };
    // None on a dark palette: the cards' outline and their lighter surface set them off.
    static QList<Shadow> cardShadow()
    {
        const QColor &shadow = current().shadow;
        if (shadow.alpha() == 0)
            return {};
        return {{shadow, {0, 2}, 8}, {withOpacity(shadow, shadow.alphaF() / 2), {0, 4}, 16}};
    }
    static QList<Shadow> buttonShadow()
    {
        if (current().shadow.alpha() == 0)
            return {};
        return {{withOpacity(primary(), 0.15), {0, 4}, 12}};
    }

    // The colour of a server's latency, as text: by its grade, textSecondary when not measured.
    static QColor latencyColor(std::optional<int> milliseconds) { return latencyRole(milliseconds)(); }
    static ColorRole latencyRole(std::optional<int> milliseconds);

private:
    static VpnPalette &current();
};
