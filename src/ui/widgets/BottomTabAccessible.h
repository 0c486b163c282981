/*
 * Describes a tab as a leaf of the accessibility tree: it has a parent and an action but no
 * children, and its text cannot be set from outside.
 */
#pragma once

#include <QAccessibleActionInterface>
#include <QAccessibleInterface>
#include <QPointer>

class BottomTabBar;

// One page tab of the bottom bar as assistive technology sees it: its label, whether it is
// the selected page, and a press action that selects it.
class BottomTabAccessible : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    BottomTabAccessible(BottomTabBar *bar, int index);

    bool isValid() const override;
    // A tab has no QObject behind it, so no object's lifetime ends this interface;
    // BottomTabBarAccessible registers it and deletes it.
    QObject *object() const override { return nullptr; }
    QWindow *window() const override;
    QAccessibleInterface *focusChild() const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override;
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QString text(QAccessible::Text kind) const override;
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::PageTab; }
    QAccessible::State state() const override;
    void *interface_cast(QAccessible::InterfaceType type) override;

    QStringList actionNames() const override;
    void doAction(const QString &actionName) override;
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    // Turns null when the bar is destroyed, which makes isValid() false.
    QPointer<BottomTabBar> _bar;
    // A zero-based position, not an identity: it describes whichever tab currently stands there.
    int _index;
};
