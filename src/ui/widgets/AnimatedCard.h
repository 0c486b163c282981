#pragma once

#include <chrono>

#include <QPointer>
#include <QTimer>
#include <QWidget>

class QGraphicsOpacityEffect;
class QPropertyAnimation;

// A staggered entrance: the child starts transparent and 10 % of its height lower, and
// once the delay has passed (and the card is still shown) fades and rises into place in
// one 400 ms ease-in-out animation. It plays once; a card hidden when its delay ends
// waits, and plays its entrance (after its delay) when it is shown again.
class AnimatedCard : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(qreal progress READ progress WRITE setProgress)

public:
    explicit AnimatedCard(QWidget *child, std::chrono::milliseconds delay = std::chrono::milliseconds(0),
                          std::chrono::milliseconds duration = std::chrono::milliseconds(400), QWidget *parent = nullptr);

    QWidget *child() const { return _child; }
    qreal progress() const { return _progress; }
    void setProgress(qreal progress);
    bool hasStarted() const { return _started; }
    bool isFinished() const { return _progress >= 1.0; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void start();
    void placeChild();

    QWidget *_child;
    QGraphicsOpacityEffect *_opacity;
    QTimer _delay;
    std::chrono::milliseconds _duration;
    qreal _progress = 0;
    bool _started = false;
    bool _scheduled = false;
};
