#pragma once

#include "ui/theme/Looks.h"
#include <QWidget>

class QVariantAnimation;

// A dot with a ring that grows from 1× to 2.5× and fades from 0.8 to 0 every 1.5 s,
// inside a 20 × 20 square; it pulses while shown.
class PulseIndicator : public QWidget
{
    Q_OBJECT

public:
    explicit PulseIndicator(ColorRole color, int diameter = 8, QWidget *parent = nullptr);

    QSize sizeHint() const override { return {20, 20}; }
    // 0 to 1 through one pulse, eased out.
    qreal phase() const { return _phase; }
    bool isPulsing() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    ColorRole _color; // read when painting
    int _diameter;
    qreal _phase = 0;
    QVariantAnimation *_animation;
};
