#pragma once

#include <functional>

#include <QEvent>
#include <QObject>
#include <QString>
#include <QVariant>

#include "ui/theme/VpnColors.h"

class QAbstractButton;
class QLabel;
class QWidget;

// A text in the interface's language, read anew each time: `[] { return tr("…"); }`.
using Text = std::function<QString()>;

// A source text of `Owner`'s context (marked with QT_TR_NOOP where it is written), in the
// language of the moment it is read: `constexpr auto tx = translatedBy<HomeScreen>;`.
template<typename Owner>
Text translatedBy(const char *source)
{
    return [source] { return Owner::tr(source); };
}
// A text that is the same in every language (a name, an address).
inline Text fixedText(QString value)
{
    return [value = std::move(value)] { return value; };
}

// Keeps what a widget baked from the palette or the language (its own style sheet, a
// tinted icon, a colour, its texts) in step with them: `redo` runs at once and again each
// time the theme controller announces a change and on every QEvent::LanguageChange (a
// translator put in or taken out), for as long as the widget lives. Colours read while
// painting need none of this: a theme change repaints every widget.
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
    // A label's or a button's text, and a widget's accessible name, in the current language.
    static void text(QLabel *label, Text text);
    static void text(QAbstractButton *button, Text text);
    static void accessibleName(QWidget *widget, Text name);
    // A label's text in `color`, redone with the theme (VpnText::apply gives each label the
    // colour of its text role this way; a later call replaces it).
    static void textColor(QWidget *widget, ColorRole color);
    // Gives a container a style sheet of its own. A new style sheet polishes the children
    // again, and Qt's style sheet style then puts back the palette each had when it was
    // last polished, dropping the text colours set since (a live theme switch): the
    // colours of the texts inside are redone after it.
    static void restyle(QWidget *widget, const QString &styleSheet);
    // Sets a dynamic property the theme's style sheet selects on (a card's "tone", a
    // button's "kind") and has the style read it again, with the same care for the texts
    // inside as restyle().
    static void setStyleProperty(QWidget *widget, const char *name, const QVariant &value);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Looks(QWidget *widget, const char *aspect);

    std::function<void()> _redo;
};
