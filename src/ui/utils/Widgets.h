#pragma once

#include <QColor>
#include <QString>

#include "ui/theme/Looks.h"
#include "ui/theme/VpnText.h"

class QDialog;
class QFrame;
class QLabel;
class QWidget;

// Small pieces every screen builds the same way.
class Widgets
{
public:
    // A plain-text label in a text role, optionally in another colour and wrapping. The
    // colours here follow the theme.
    static QLabel *text(const QString &value, VpnText::Role role, ColorRole color = nullptr, bool wrap = false);
    // The same with a text in the interface's language, redone when it changes.
    static QLabel *text(Text value, VpnText::Role role, ColorRole color = nullptr, bool wrap = false);
    // A one-line plain text (a name from outside, never markup) that ends with "…" where it
    // does not fit.
    static QLabel *elided(VpnText::Role role, const QString &objectName);
    // A text that wraps to the width it is given.
    static QLabel *paragraph(const QString &value, VpnText::Role role, ColorRole color = nullptr);
    static QLabel *paragraph(Text value, VpnText::Role role, ColorRole color = nullptr);
    // One of the application's icons, size × size.
    static QLabel *icon(const QString &path, ColorRole color, int size);
    // A card of the theme's: a surface with a border and rounded corners.
    static QFrame *card();
    // The informational box: an info icon and a text on the `info` tint.
    static QFrame *infoBanner(Text text, VpnText::Role role);
    // Lays `page` out as a bar above a vertically scrolling `content`.
    static void fillPage(QWidget *page, QWidget *bar, QWidget *content);
    // Makes `dialog` a card over its window: no frame of the system's (its own heading and
    // buttons say what it is; Esc and its cancel button close it), no taskbar entry, a
    // border of the theme's. Such a window also comes and goes at once where the system
    // would otherwise wait on a window manager (Wine waits up to 2 s on each framed window
    // it hides). While it shows, the window behind it is dimmed and it sits at the
    // window's centre. Call it after the dialog's parent is set.
    static void cardDialog(QDialog *dialog);
    // Gives a dialog `width` and the height its wrapped texts need at that width (a window's
    // layout does not ask its texts' height for a width by itself, and cut them).
    static void fitDialog(QDialog *dialog, int width);
};
