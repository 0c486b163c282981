#pragma once

#include <QAccessibleWidget>
#include <QList>

class BottomTabBar;

// The bottom bar to assistive technology: a page tab list whose children are its page tabs
// (and nothing else: the bar never shows scroll buttons), the current one selected. Qt's own
// tab bar interface reports the current tab as focused rather than selected.
class BottomTabBarAccessible : public QAccessibleWidget
{
public:
    explicit BottomTabBarAccessible(BottomTabBar *bar);
    ~BottomTabBarAccessible() override;

    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *focusChild() const override;
    QAccessibleInterface *childAt(int x, int y) const override;

    // Registers the factory once; safe to call from every constructor.
    static void install();

private:
    BottomTabBar *bar() const;

    mutable QList<QAccessible::Id> _children;
};
