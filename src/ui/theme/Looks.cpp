/*
 * Keeps a widget's look and words in step with the theme and the language. follow() runs a
 * callback at once and stores it in a child object, which filters the widget's events and runs it
 * again on either change. A widget holds one callback per aspect name, so following the same
 * aspect again replaces the earlier one.
 */
#include "ui/theme/Looks.h"

#include <QStyle>

#include <QAbstractButton>
#include <QLabel>

#include "ui/utils/SvgIcons.h"

QEvent::Type Looks::themeChange()
{
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

Looks::Looks(QWidget *widget, const char *aspect)
    : QObject(widget)
{
    setObjectName(QLatin1String(aspect));
    widget->installEventFilter(this);
}

void Looks::follow(QWidget *widget, std::function<void()> redo, const char *aspect)
{
    // Runs before the move below, which leaves redo unspecified.
    redo();
    auto *looks = widget->findChild<Looks *>(QLatin1String(aspect), Qt::FindDirectChildrenOnly);
    if (!looks)
        looks = new Looks(widget, aspect);
    looks->_redo = std::move(redo);
}

bool Looks::eventFilter(QObject *watched, QEvent *event)
{
    // The event still reaches the widget afterwards, as the base filter does not stop it.
    if (event->type() == themeChange() || event->type() == QEvent::LanguageChange)
        _redo();
    return QObject::eventFilter(watched, event);
}

void Looks::icon(QLabel *label, const QString &path, ColorRole color, int size)
{
    follow(label, [label, path, color, size] { label->setPixmap(SvgIcons::icon(path, color(), size)); }, "icon");
}

void Looks::icon(QAbstractButton *button, const QString &path, ColorRole color, int size)
{
    follow(button, [button, path, color, size] { button->setIcon(SvgIcons::qicon(path, color(), size)); }, "icon");
}

void Looks::text(QLabel *label, Text text)
{
    follow(label, [label, text = std::move(text)] { label->setText(text()); }, "words");
}

void Looks::text(QAbstractButton *button, Text text)
{
    follow(button, [button, text = std::move(text)] { button->setText(text()); }, "words");
}

void Looks::accessibleName(QWidget *widget, Text name)
{
    follow(widget, [widget, name = std::move(name)] { widget->setAccessibleName(name()); }, "name");
}

void Looks::restyle(QWidget *widget, const QString &styleSheet)
{
    if (widget->styleSheet() == styleSheet)
        return;
    // A new style sheet can override palette colours, so the "text" callbacks of the widget and
    // its descendants set them again.
    widget->setStyleSheet(styleSheet);
    for (Looks *looks : widget->findChildren<Looks *>(QStringLiteral("text")))
        looks->_redo();
}

void Looks::setStyleProperty(QWidget *widget, const char *name, const QVariant &value)
{
    if (widget->property(name) == value)
        return;
    widget->setProperty(name, value);
    // Property selectors are matched when a widget is polished, so without these two calls the new
    // value might not show.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
    for (Looks *looks : widget->findChildren<Looks *>(QStringLiteral("text")))
        looks->_redo();
}

void Looks::textColor(QWidget *widget, ColorRole color)
{
    follow(widget, [widget, color] {
        QPalette palette = widget->palette();
        palette.setColor(QPalette::WindowText, color());
        palette.setColor(QPalette::Text, color());
        widget->setPalette(palette);
    }, "text");
}
