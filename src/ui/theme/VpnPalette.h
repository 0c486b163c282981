#pragma once

#include <QColor>
#include <QList>

// Every colour token of one look. Fills (`success`, `danger`...) are for dots, icons and
// outlines; text in a status colour takes its `...Text` token, which keeps 4.5:1 on the
// palette's backgrounds; a filled notice or button takes a `...Strong` token under
// `onPrimary`.
struct VpnPalette
{
    bool dark = false;

    QColor primary;         // filled buttons, focus outlines, the selected server, accent icons
    QColor primaryText;     // text buttons and links
    QColor onPrimary;       // text and icons on primary and on every `...Strong` fill
    QColor secondary;       // the brand gradient's end
    QColor success;
    QColor successText;
    QColor successStrong;
    QColor danger;
    QColor dangerText;
    QColor dangerStrong;
    QColor warning;         // favourite stars, cautions
    QColor warningText;
    QColor warningStrong;
    QColor warningMuted;    // a wait that is nobody's fault here (the network is down); also as text
    QColor info;
    QColor infoText;
    QColor latencyGood;     // the latency grade "good", as text
    QColor textPrimary;
    QColor textSecondary;
    QColor background;      // the window
    QColor surface;         // cards, app bars, menus, dialogs
    QColor surfaceMuted;    // input fill, dividers, placeholders, a selected or connected card
    QColor border;          // one-pixel outlines
    QColor hover;           // drawn over a control under the pointer
    QColor tooltipBackground;
    QColor tooltipText;
    QColor shadow;          // a card's shadow; transparent where a shadow cannot show (dark)

    static VpnPalette lightLook();
    static VpnPalette darkLook();

    // Every colour token by name, for checks over the whole palette.
    struct Token
    {
        const char *name;
        QColor VpnPalette::*color;
    };
    static const QList<Token> &tokens();
};
