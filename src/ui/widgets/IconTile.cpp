/*
 * Paints a tinted background and a centred icon from stored settings; setIcon() changes them and
 * asks for a repaint, where the colour role is called for its present colour.
 */
#include "ui/widgets/IconTile.h"

#include <QPainter>

#include "ui/theme/VpnRadius.h"
#include "ui/utils/SvgIcons.h"

IconTile::IconTile(const QString &path, ColorRole color, int size, int iconSize, double tint, bool circle,
                   QWidget *parent)
    : QWidget(parent)
    , _path(path)
    , _color(color)
    , _size(size)
    , _iconSize(iconSize)
    , _tint(tint)
    , _circle(circle)
{
    setFixedSize(size, size);
}

void IconTile::setIcon(const QString &path, ColorRole color, double tint)
{
    // Compares the roles themselves, not the colours they give, and skips the repaint when nothing
    // differs.
    if (path == _path && color == _color && tint == _tint)
        return;
    _path = path;
    _color = color;
    _tint = tint;
    update();
}

void IconTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(VpnColors::withOpacity(_color(), _tint));
    const QRectF area = rect();
    if (_circle)
        painter.drawEllipse(area);
    else
        painter.drawRoundedRect(area, VpnRadius::small, VpnRadius::small);
    const QPixmap image = SvgIcons::icon(_path, _color(), _iconSize, devicePixelRatioF());
    // A size of 40 with an icon of 24 puts the icon 8 in from the left and the top.
    painter.drawPixmap(QPointF((_size - _iconSize) / 2.0, (_size - _iconSize) / 2.0), image);
}
