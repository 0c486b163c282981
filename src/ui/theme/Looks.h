#pragma once

#include <functional>

#include <QEvent>
#include <QObject>
#include <QString>

#include "ui/theme/VpnColors.h"

class QAbstractButton;
class QLabel;
class QWidget;

// Keeps what a widget baked from the palette (its own style sheet, a tinted icon, a
// colour it was given) in step with the active theme: `redo` runs at once and again each
// time the theme controller announces a change, for as long as the widget lives. Colours
// read while painting need none of this: a theme change repaints every widget.
class Looks : public QObject
{
    Q_OBJECT

public:
    // The event the theme controller sends to every widget after the palette changed.
    static QEvent::Type themeChange();

    // A later call for the same widget and `aspect` replaces the earlier one (a widget
    // whose look depends on its state calls it again on each change of state).
    static void follow(QWidget *widget, std::function<void()> redo, const char *aspect = "look");

    // An icon of the application's in `color`, size × size, redone with the theme.
    static void icon(QLabel *label, const QString &path, ColorRole color, int size);
    static void icon(QAbstractButton *button, const QString &path, ColorRole color, int size);
    // A label's text in `color`, redone with the theme (VpnText::apply gives each label the
    // colour of its text role this way; a later call replaces it).
    static void textColor(QWidget *widget, ColorRole color);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Looks(QWidget *widget, const char *aspect);

    std::function<void()> _redo;
};
