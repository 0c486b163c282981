#pragma once

#include <QColor>
#include <QFont>

#include "ui/theme/VpnColors.h"

class QLabel;

// The text styles by role. Sizes are logical pixels; no family is named, so the
// platform's user-interface font is used.
class VpnText
{
public:
    enum Role {
        displayLarge,
        displayMedium,
        displaySmall,
        headlineLarge,
        headlineMedium,
        headlineSmall,
        bodyLarge,
        bodyMedium,
        bodySmall,
        labelLarge,
        labelMedium,
        labelSmall,
        // without a line height
        bodyMain,
        bodySecondary,
        titleSection,
        caption,
    };

    struct Style
    {
        int pixelSize;
        int weight;         // CSS weight, 100 to 900
        qreal lineHeight;   // a multiple of the size; 0 when the role sets none
        ColorRole color;
    };

    static Style style(Role role);
    static QFont font(Role role);
    // Sets the label's font and text colour, and makes it plain text: texts from outside
    // are never read as markup.
    static void apply(QLabel *label, Role role);
};
