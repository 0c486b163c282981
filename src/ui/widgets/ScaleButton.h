#pragma once

#include <functional>

#include <QWidget>

#include "ui/widgets/Pressable.h"

class QPropertyAnimation;

// A tap target around a child that shrinks to 0.95 of its size while pressed (100 ms,
// around its centre) and springs back on release, then runs its action. Without an
// action it still shrinks and springs back, and logs a warning. Space and Enter tap it
// from the keyboard.
class ScaleButton : public QWidget, public Pressable
{
    Q_OBJECT
    Q_PROPERTY(qreal scale READ scale WRITE setScale)

public:
    explicit ScaleButton(QWidget *child, std::function<void()> onTap = {}, qreal pressedScale = 0.95,
                         QWidget *parent = nullptr);

    void setOnTap(std::function<void()> onTap) { _onTap = std::move(onTap); }
    QWidget *child() const { return _child; }
    qreal scale() const { return _scale; }
    void setScale(qreal scale);

    QSize sizeHint() const override;
    // Runs the tap as a release would (keyboard and assistive technology).
    void press() override;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void animateTo(qreal scale);
    void tapUp();

    QWidget *_child;
    std::function<void()> _onTap;
    qreal _pressedScale;
    qreal _scale = 1.0;
    bool _pressed = false;
    QPropertyAnimation *_animation;
};
