/*
 * Sets up a flat tool button around a tinted SVG icon; the size given at construction is kept, so
 * that a later setIconPath() renders the new icon at the same size.
 */
#include "ui/widgets/IconButton.h"

#include "ui/utils/SvgIcons.h"

IconButton::IconButton(const QString &iconPath, const QColor &color, const QString &tooltip, int size, QWidget *parent)
    : QToolButton(parent)
    , _size(size)
{
    setAutoRaise(true);
    setIconSize(QSize(size, size));
    setToolTip(tooltip);
    setAccessibleName(tooltip);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setProperty("iconButton", true); // the application's style sheet draws it
    setIconPath(iconPath, color);
}

void IconButton::setIconPath(const QString &iconPath, const QColor &color)
{
    setIcon(SvgIcons::qicon(iconPath, color, _size));
}
