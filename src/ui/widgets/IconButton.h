#pragma once

#include "ui/theme/Looks.h"
#include <QToolButton>

// A flat button showing one of the application's icons; its tooltip is also its
// accessible name.
class IconButton : public QToolButton
{
    Q_OBJECT

public:
    IconButton(const QString &iconPath, ColorRole color, Text tooltip, int size = 24,
               QWidget *parent = nullptr);

    void setIconPath(const QString &iconPath, ColorRole color); // the colour follows the theme

private:
    int _size;
};
