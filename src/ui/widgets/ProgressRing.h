#pragma once

#include "ui/theme/Looks.h"
#include "ui/theme/VpnColors.h"
#include <QWidget>

class QVariantAnimation;

// A circular busy indicator: an arc turning once a second while shown.
class ProgressRing : public QWidget
{
    Q_OBJECT

public:
    explicit ProgressRing(int diameter = 36, ColorRole color = VpnColors::primary, QWidget *parent = nullptr);

    QSize sizeHint() const override { return {_diameter, _diameter}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int _diameter;
    ColorRole _color; // read when painting
    qreal _angle = 0;
    QVariantAnimation *_animation;
};
