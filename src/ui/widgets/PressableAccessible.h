#pragma once

#include <QAccessibleWidget>

// What screen readers and test drivers see of a Pressable widget: a push button with
// its accessible name and a "Press" action.
class PressableAccessible : public QAccessibleWidget
{
public:
    explicit PressableAccessible(QWidget *widget);

    QStringList actionNames() const override;
    void doAction(const QString &actionName) override;
    QAccessible::State state() const override;

    // Registers the factory once; safe to call from every constructor.
    static void install();
};
