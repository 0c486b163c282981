#pragma once

#include <QString>
#include <QWidget>

#include "ui/theme/Looks.h"

// An icon on a rounded square (or a circle) of a tint of its colour. The colour is read
// when painting, so the tile follows a live theme switch by itself.
class IconTile : public QWidget
{
    Q_OBJECT

public:
    // A square of `size` holding the icon at `iconSize`; `tint` is the opacity of the
    // background's colour; `circle` makes it round.
    IconTile(const QString &path, ColorRole color, int size, int iconSize, double tint = 0.1, bool circle = false,
             QWidget *parent = nullptr);

    void setIcon(const QString &path, ColorRole color, double tint);
    const QString &iconPath() const { return _path; }
    QColor color() const { return _color(); }

    QSize sizeHint() const override { return {_size, _size}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _path;
    ColorRole _color;
    int _size;
    int _iconSize;
    double _tint;
    bool _circle;
};
