#pragma once

#include <QAbstractButton>

class QVariantAnimation;

// An on/off switch: a pill with a sliding knob, `primary` when on. A click, Space and
// assistive technology's toggle action all flip it and announce switched(); setOn() shows
// a state that is already stored and announces nothing.
class ToggleSwitch : public QAbstractButton
{
    Q_OBJECT

public:
    explicit ToggleSwitch(QWidget *parent = nullptr);

    QSize sizeHint() const override { return {46, 28}; }
    void setOn(bool on);

signals:
    // The user flipped it, however they did.
    void switched(bool on);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVariantAnimation *_slide;
    qreal _position = 0;
    bool _quiet = false; // inside setOn()
};
