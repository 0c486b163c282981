/*
 * Builds the two looks as plain values and lists their colour tokens by name. Each factory call
 * fills a fresh palette field by field; VpnColors keeps a copy of one as the active palette, so a
 * switch replaces all tokens together. The list holds member pointers, not colours, so it reads
 * either look. A new colour field has to be set in both factories, or it stays an invalid QColor
 * in one look, and added to the list, or code that walks the list misses it.
 */
#include "ui/theme/VpnPalette.h"

VpnPalette VpnPalette::lightLook()
{
    VpnPalette p;
    p.dark = false;
    p.primary = QColor(0x00, 0x66, 0xFF);
    p.primaryText = QColor(0x00, 0x58, 0xDD);
    p.onPrimary = QColor(0xFF, 0xFF, 0xFF);
    p.secondary = QColor(0x00, 0xD4, 0xAA);
    p.success = QColor(0x34, 0xC7, 0x59);
    p.successText = QColor(0x17, 0x73, 0x32);
    p.successStrong = QColor(0x1A, 0x7F, 0x37);
    p.danger = QColor(0xFF, 0x3B, 0x30);
    p.dangerText = QColor(0xC4, 0x00, 0x0F);
    // The same dark red as dangerText: on this look it serves both as text on pale backgrounds and
    // as a fill under the white `onPrimary`. The two warning tokens share a value in the same way.
    p.dangerStrong = QColor(0xC4, 0x00, 0x0F);
    p.warning = QColor(0xFF, 0x95, 0x00);
    p.warningText = QColor(0xA3, 0x4A, 0x00);
    p.warningStrong = QColor(0xA3, 0x4A, 0x00);
    p.warningMuted = QColor(0x7A, 0x5D, 0x39);
    p.info = QColor(0x00, 0x7A, 0xFF);
    p.infoText = QColor(0x00, 0x5B, 0xBE);
    p.latencyGood = QColor(0x2A, 0x72, 0x2E);
    p.textPrimary = QColor(0x1C, 0x1C, 0x1E);
    p.textSecondary = QColor(0x63, 0x63, 0x66);
    p.background = QColor(0xF8, 0xF9, 0xFA);
    p.surface = QColor(0xFF, 0xFF, 0xFF);
    p.surfaceMuted = QColor(0xF2, 0xF2, 0xF7);
    p.border = QColor(0xE5, 0xE5, 0xEA);
    // The fourth argument is alpha: 0x0D is 13 of 255, about 5 % black, so the control beneath
    // still shows through.
    p.hover = QColor(0x00, 0x00, 0x00, 0x0D);
    p.tooltipBackground = QColor(0x1C, 0x1C, 0x1E);
    p.tooltipText = QColor(0xFF, 0xFF, 0xFF);
    // Alpha 10 of 255, about 4 %. It has to stay above zero for this look to have shadows, since
    // cardShadow() and buttonShadow() return an empty list at zero.
    p.shadow = QColor(0x00, 0x00, 0x00, 0x0A);
    return p;
}

VpnPalette VpnPalette::darkLook()
{
    VpnPalette p;
    p.dark = true;
    p.primary = QColor(0x1F, 0x6F, 0xEB);
    p.primaryText = QColor(0x5C, 0x9D, 0xFF);
    p.onPrimary = QColor(0xFF, 0xFF, 0xFF);
    p.secondary = QColor(0x00, 0xB8, 0x94);
    p.success = QColor(0x30, 0xD1, 0x58);
    p.successText = QColor(0x32, 0xD7, 0x4B);
    // Much darker than successText here: this one lies under white text, the other is itself text
    // on a dark surface.
    p.successStrong = QColor(0x1A, 0x7F, 0x37);
    p.danger = QColor(0xFF, 0x45, 0x3A);
    p.dangerText = QColor(0xFF, 0x69, 0x61);
    p.dangerStrong = QColor(0xB3, 0x26, 0x1E);
    p.warning = QColor(0xFF, 0x9F, 0x0A);
    p.warningText = QColor(0xFF, 0xB3, 0x40);
    p.warningStrong = QColor(0x9A, 0x4A, 0x00);
    p.warningMuted = QColor(0xB0, 0x92, 0x6B);
    p.info = QColor(0x0A, 0x84, 0xFF);
    p.infoText = QColor(0x64, 0xA8, 0xFF);
    p.latencyGood = QColor(0x66, 0xBB, 0x6A);
    p.textPrimary = QColor(0xF2, 0xF2, 0xF7);
    p.textSecondary = QColor(0xA1, 0xA1, 0xA8);
    p.background = QColor(0x11, 0x12, 0x14);
    p.surface = QColor(0x1C, 0x1D, 0x21);
    p.surfaceMuted = QColor(0x2A, 0x2B, 0x30);
    p.border = QColor(0x3A, 0x3B, 0x41);
    p.hover = QColor(0xFF, 0xFF, 0xFF, 0x14);
    p.tooltipBackground = QColor(0x3A, 0x3B, 0x41);
    p.tooltipText = QColor(0xF2, 0xF2, 0xF7);
    // The zero alpha is what turns shadows off for this look, and VpnElevation then returns
    // nullptr.
    p.shadow = QColor(0x00, 0x00, 0x00, 0x00);
    return p;
}

const QList<VpnPalette::Token> &VpnPalette::tokens()
{
    // Built once, on the first call. For a palette `p` and an entry `t`, `p.*t.color` reads the
    // colour: "border" gives E5E5EA on the light look and 3A3B41 on the dark one.
    static const QList<Token> all = {
        {"primary", &VpnPalette::primary},
        {"primaryText", &VpnPalette::primaryText},
        {"onPrimary", &VpnPalette::onPrimary},
        {"secondary", &VpnPalette::secondary},
        {"success", &VpnPalette::success},
        {"successText", &VpnPalette::successText},
        {"successStrong", &VpnPalette::successStrong},
        {"danger", &VpnPalette::danger},
        {"dangerText", &VpnPalette::dangerText},
        {"dangerStrong", &VpnPalette::dangerStrong},
        {"warning", &VpnPalette::warning},
        {"warningText", &VpnPalette::warningText},
        {"warningStrong", &VpnPalette::warningStrong},
        {"warningMuted", &VpnPalette::warningMuted},
        {"info", &VpnPalette::info},
        {"infoText", &VpnPalette::infoText},
        {"latencyGood", &VpnPalette::latencyGood},
        {"textPrimary", &VpnPalette::textPrimary},
        {"textSecondary", &VpnPalette::textSecondary},
        {"background", &VpnPalette::background},
        {"surface", &VpnPalette::surface},
        {"surfaceMuted", &VpnPalette::surfaceMuted},
        {"border", &VpnPalette::border},
        {"hover", &VpnPalette::hover},
        {"tooltipBackground", &VpnPalette::tooltipBackground},
        {"tooltipText", &VpnPalette::tooltipText},
        {"shadow", &VpnPalette::shadow},
    };
    return all;
}
