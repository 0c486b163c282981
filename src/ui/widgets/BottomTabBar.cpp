/*
 * Paints a tab bar by hand, each icon above its label, and tells assistive technology when the
 * selection moves. Pages have to be added with addPage(), which keeps _icons in step with the
 * tabs: paintEvent() finds an icon by its tab's index. Each change of the current tab reaches
 * announceSelection(), which remembers the last index so that the tab losing the selection is
 * reported as well.
 */
#include "ui/widgets/BottomTabBar.h"

#include <QAccessible>
#include <QPainter>

#include "ui/theme/VpnColors.h"
#include "ui/utils/SvgIcons.h"
#include "ui/widgets/BottomTabBarAccessible.h"

namespace {
constexpr int glyphSize = 24;
constexpr int tabHeight = 56;
} // namespace

BottomTabBar::BottomTabBar(QWidget *parent) : QTabBar(parent)
{
    setExpanding(true);
    setDrawBase(false);
    setDocumentMode(true);
    setUsesScrollButtons(false);
    setElideMode(Qt::ElideRight);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    BottomTabBarAccessible::install();
    connect(this, &QTabBar::currentChanged, this, &BottomTabBar::announceSelection);
}

// Going from tab 0 to tab 2 sends one event for tab 0 and one for tab 2, in that order.
void BottomTabBar::announceSelection(int index)
{
    if (QAccessible::isActive()) {
        QAccessibleInterface *list = QAccessible::queryAccessibleInterface(this);
        QAccessible::State changed;
        // This marks which state changed, not its new value; a listener reads that from the tab
        // itself.
        changed.selected = true;
        for (int tab : {_announced, index}) {
            if (QAccessibleInterface *child = list ? list->child(tab) : nullptr) {
                QAccessibleStateChangeEvent event(child, changed);
                QAccessible::updateAccessibility(&event);
            }
        }
    }
    // Kept up to date even while no assistive technology is active, so that one started later
    // hears about the right previous tab.
    _announced = index;
}

void BottomTabBar::addPage(const QString &iconPath, const QString &label)
{
    // The icon goes in first: adding the first tab makes it current at once, and its icon is then
    // already in place.
    _icons.append(iconPath);
    addTab(label);
}

QSize BottomTabBar::tabSizeHint(int) const
{
    return {64, tabHeight}; // then expanded to share the bar's width
}

void BottomTabBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font = this->font();
    font.setPixelSize(12);
    for (int index = 0; index < count(); ++index) {
        const QRect area = tabRect(index);
        const bool selected = index == currentIndex();
        const QColor color = selected ? VpnColors::primary() : VpnColors::textSecondary();
        const QPixmap icon = SvgIcons::icon(_icons.value(index), color, glyphSize);
        // In a tab 56 high the icon takes 7 to 31 and the label starts at 33, with 22 pixels left
        // for it.
        const QPoint iconAt(area.center().x() - glyphSize / 2, area.top() + 7);
        painter.drawPixmap(QRect(iconAt, QSize(glyphSize, glyphSize)), icon);
        font.setWeight(selected ? QFont::DemiBold : QFont::Medium);
        painter.setFont(font);
        painter.setPen(color);
        const QRect textArea(area.left() + 2, iconAt.y() + glyphSize + 2, area.width() - 4, area.bottom() - iconAt.y() - glyphSize - 2);
        // The metrics are the painter's, so the text is cut for the weight set above; the selected
        // tab's bolder label is wider.
        painter.drawText(textArea, Qt::AlignHCenter | Qt::AlignTop,
                         painter.fontMetrics().elidedText(tabText(index), Qt::ElideRight, textArea.width()));
        if (selected && hasFocus()) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(VpnColors::withOpacity(VpnColors::primary(), 0.4), 2));
            painter.drawRoundedRect(QRectF(area).adjusted(3, 2, -3, -2), 8, 8);
        }
    }
}
