/*
 * Sets up a flat icon button with one text function for both tooltip and accessible name, and
 * fixes the size used for later icons.
 */
#include "ui/widgets/IconButton.h"

#include "ui/theme/Looks.h"

IconButton::IconButton(const QString &iconPath, ColorRole color, Text tooltip, int size, QWidget *parent)
    : QToolButton(parent)
    , _size(size)
{
    setAutoRaise(true);
    setIconSize(QSize(size, size));
    Looks::follow(this, [this, tooltip = std::move(tooltip)] {
        // The text is a function, so each run of this asks for the wording anew.
        setToolTip(tooltip());
        setAccessibleName(tooltip());
    }, "tip");
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setProperty("iconButton", true); // the application's style sheet draws it
    setIconPath(iconPath, color);
}

void IconButton::setIconPath(const QString &iconPath, ColorRole color)
{
    Looks::icon(this, iconPath, color, _size);
}
