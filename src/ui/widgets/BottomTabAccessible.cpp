/*
 * Answers accessibility queries about one tab by reading the tab bar at the moment of the call, so
 * label, rectangle and state are not cached here. The tab is addressed by a guarded bar pointer
 * and a fixed index. Either can go stale, when the bar is destroyed or has fewer tabs than before,
 * so the methods that read a tab check isValid() first.
 */
#include "ui/widgets/BottomTabAccessible.h"

#include "ui/widgets/BottomTabBar.h"

BottomTabAccessible::BottomTabAccessible(BottomTabBar *bar, int index) : _bar(bar), _index(index) {}

bool BottomTabAccessible::isValid() const
{
    return _bar && _index < _bar->count();
}

QWindow *BottomTabAccessible::window() const
{
    return _bar ? _bar->window()->windowHandle() : nullptr;
}

QAccessibleInterface *BottomTabAccessible::parent() const
{
    return QAccessible::queryAccessibleInterface(_bar.data());
}

QString BottomTabAccessible::text(QAccessible::Text kind) const
{
    if (!isValid() || (kind != QAccessible::Name && kind != QAccessible::Description))
        return {};
    return kind == QAccessible::Name ? _bar->tabText(_index) : _bar->tabToolTip(_index);
}

QRect BottomTabAccessible::rect() const
{
    if (!isValid())
        return {};
    // tabRect() is relative to the bar, while assistive technology expects screen coordinates,
    // hence the mapping of the corner.
    const QRect area = _bar->tabRect(_index);
    return {_bar->mapToGlobal(area.topLeft()), area.size()};
}

QAccessible::State BottomTabAccessible::state() const
{
    QAccessible::State state;
    if (!isValid()) {
        state.invalid = true;
        return state;
    }
    const bool current = _index == _bar->currentIndex();
    state.invisible = !_bar->isVisible();
    state.offscreen = !_bar->isVisible();
    state.disabled = !_bar->isEnabled() || !_bar->isTabEnabled(_index);
    state.focusable = true;
    state.selectable = true;
    state.selected = current;
    // Keyboard focus belongs to the whole bar, so it is reported on the current tab alone.
    state.focused = current && _bar->hasFocus();
    return state;
}

void *BottomTabAccessible::interface_cast(QAccessible::InterfaceType type)
{
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
}

QStringList BottomTabAccessible::actionNames() const
{
    return {pressAction()};
}

void BottomTabAccessible::doAction(const QString &actionName)
{
    if (actionName == pressAction() && isValid() && _bar->isEnabled())
        _bar->setCurrentIndex(_index);
}
