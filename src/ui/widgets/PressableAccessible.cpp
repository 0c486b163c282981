/*
 * Presents widgets that implement Pressable to accessibility clients as buttons: install() adds
 * create() to Qt's factories, Qt calls it when an object's interface is queried, and a press
 * action ends in the widget's own press().
 */
#include "ui/widgets/PressableAccessible.h"

#include <QWidget>

#include "ui/widgets/Pressable.h"

namespace {
QAccessibleInterface *create(const QString &, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    // Pressable is not a QObject, so qobject_cast cannot find it; returning null leaves the object
    // to other factories.
    if (widget && dynamic_cast<Pressable *>(widget))
        return new PressableAccessible(widget);
    return nullptr;
}
} // namespace

PressableAccessible::PressableAccessible(QWidget *widget)
    : QAccessibleWidget(widget, QAccessible::Button)
{
}

QStringList PressableAccessible::actionNames() const
{
    return {pressAction()};
}

void PressableAccessible::doAction(const QString &actionName)
{
    // An accessibility client can ask for a press while the widget is disabled, so that is checked
    // here.
    if (actionName == pressAction() && widget()->isEnabled())
        dynamic_cast<Pressable *>(widget())->press();
}

QAccessible::State PressableAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.focusable = widget()->focusPolicy() != Qt::NoFocus;
    return state;
}

void PressableAccessible::install()
{
    static const bool installed = (QAccessible::installFactory(create), true);
    (void)installed;
}
