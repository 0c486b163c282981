#pragma once

#include <QAbstractButton>

class QVariantAnimation;

// An on/off switch: a pill with a sliding knob, `primary` when on. Space toggles it.
class ToggleSwitch : public QAbstractButton
{
    Q_OBJECT

public:
    explicit ToggleSwitch(QWidget *parent = nullptr);

    QSize sizeHint() const override { return {46, 28}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVariantAnimation *_slide;
    qreal _position = 0;
};
