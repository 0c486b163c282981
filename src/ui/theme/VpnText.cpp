/*
 * Keeps the text styles in one table, style(), from which font() takes size and weight and apply()
 * also the colour. Neither uses the line height, which is there for callers of style().
 */
#include "ui/theme/VpnText.h"

#include <QApplication>
#include <QLabel>

#include "ui/theme/Looks.h"
#include "ui/theme/VpnColors.h"

VpnText::Style VpnText::style(Role role)
{
    switch (role) {
    // The last field is the accessor function, not a colour, so a Style kept across a theme switch
    // still yields the active palette's colour.
    case displayLarge: return {40, 700, 1.2, VpnColors::textPrimary};
    case displayMedium: return {32, 700, 1.2, VpnColors::textPrimary};
    case displaySmall: return {28, 700, 1.3, VpnColors::textPrimary};
    case headlineLarge: return {24, 600, 1.3, VpnColors::textPrimary};
    case headlineMedium: return {20, 600, 1.4, VpnColors::textPrimary};
    case headlineSmall: return {18, 600, 1.4, VpnColors::textPrimary};
    case bodyLarge: return {16, 400, 1.5, VpnColors::textPrimary};
    case bodyMedium: return {14, 400, 1.5, VpnColors::textPrimary};
    case bodySmall: return {12, 400, 1.5, VpnColors::textSecondary};
    case labelLarge: return {16, 500, 1.3, VpnColors::textPrimary};
    case labelMedium: return {14, 500, 1.3, VpnColors::textPrimary};
    case labelSmall: return {12, 500, 1.3, VpnColors::textSecondary};
    case bodyMain: return {16, 400, 0, VpnColors::textPrimary};
    case bodySecondary: return {14, 400, 0, VpnColors::textSecondary};
    case titleSection: return {18, 600, 0, VpnColors::textPrimary};
    case caption: return {12, 400, 0, VpnColors::textSecondary};
    }
    // Each role returns above, so only a value outside the enum gets here.
    return {14, 400, 0, VpnColors::textPrimary};
}

QFont VpnText::font(Role role)
{
    const Style s = style(role);
    // Starting from the application's font keeps its family; only size and weight are replaced.
    QFont font = QApplication::font();
    font.setPixelSize(s.pixelSize);
    font.setWeight(QFont::Weight(s.weight));
    return font;
}

void VpnText::apply(QLabel *label, Role role)
{
    label->setTextFormat(Qt::PlainText);
    label->setFont(font(role));
    Looks::textColor(label, style(role).color);
}
