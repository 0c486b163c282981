/*
 * Presents the tab bar as a list of tab interfaces, created on demand and kept by their registered
 * ids. The position of an id in the list is the tab index, and lookups are limited to the bar's
 * current count, so entries beyond it stay stored but are not handed out.
 */
#include "ui/widgets/BottomTabBarAccessible.h"

#include "ui/widgets/BottomTabAccessible.h"
#include "ui/widgets/BottomTabBar.h"

namespace {
QAccessibleInterface *create(const QString &, QObject *object)
{
    if (auto *bar = qobject_cast<BottomTabBar *>(object))
        return new BottomTabBarAccessible(bar);
    // Null lets Qt go on looking for another interface for the object.
    return nullptr;
}
} // namespace

BottomTabBarAccessible::BottomTabBarAccessible(BottomTabBar *bar)
    : QAccessibleWidget(bar, QAccessible::PageTabList)
{
}

BottomTabBarAccessible::~BottomTabBarAccessible()
{
    // The tab interfaces belong to no QObject, so they are released here.
    for (QAccessible::Id id : std::as_const(_children))
        QAccessible::deleteAccessibleInterface(id);
}

BottomTabBar *BottomTabBarAccessible::bar() const
{
    return static_cast<BottomTabBar *>(widget());
}

int BottomTabBarAccessible::childCount() const
{
    return bar()->count();
}

QAccessibleInterface *BottomTabBarAccessible::child(int index) const
{
    if (index < 0 || index >= bar()->count())
        return nullptr;
    // Fills the gaps up to the index to keep positions and tab indexes equal: asking for tab 2
    // first creates 0, 1 and 2.
    while (_children.size() <= index) {
        auto *tab = new BottomTabAccessible(bar(), int(_children.size()));
        _children.append(QAccessible::registerAccessibleInterface(tab));
    }
    return QAccessible::accessibleInterface(_children.at(index));
}

int BottomTabBarAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    const QAccessible::Id id = QAccessible::uniqueId(const_cast<QAccessibleInterface *>(child));
    const qsizetype index = _children.indexOf(id);
    return index < bar()->count() ? int(index) : -1;
}

QAccessibleInterface *BottomTabBarAccessible::focusChild() const
{
    return bar()->hasFocus() ? child(bar()->currentIndex()) : nullptr;
}

QAccessibleInterface *BottomTabBarAccessible::childAt(int x, int y) const
{
    const QPoint local = bar()->mapFromGlobal(QPoint(x, y));
    const int index = bar()->tabAt(local);
    return index >= 0 ? child(index) : nullptr;
}

void BottomTabBarAccessible::install()
{
    // A static local is initialised once, so repeated calls do not install the factory again.
    static const bool installed = (QAccessible::installFactory(create), true);
    (void)installed;
}
