#include "ui/widgets/AnimatedCard.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>

AnimatedCard::AnimatedCard(QWidget *child, std::chrono::milliseconds delay, std::chrono::milliseconds duration,
                           QWidget *parent)
    : QWidget(parent)
    , _child(child)
    , _opacity(new QGraphicsOpacityEffect(this))
    , _duration(duration)
{
    _child->setParent(this);
    _opacity->setOpacity(0);
    _child->setGraphicsEffect(_opacity);
    setSizePolicy(_child->sizePolicy());
    setMinimumHeight(_child->minimumHeight());
    setMaximumHeight(_child->maximumHeight());
    _delay.setSingleShot(true);
    _delay.setInterval(delay);
    // A card hidden when its delay ends starts when it is shown again.
    connect(&_delay, &QTimer::timeout, this, [this] {
        if (isVisible())
            start();
        else
            _scheduled = false;
    });
}

void AnimatedCard::setProgress(qreal progress)
{
    _progress = progress;
    _opacity->setOpacity(progress);
    placeChild();
    if (progress >= 1.0) {
        // Done: draw the child directly again, without the effect's off-screen pass.
        _child->setGraphicsEffect(nullptr);
        _opacity = nullptr;
    }
}

QSize AnimatedCard::sizeHint() const
{
    return _child->sizeHint().expandedTo(_child->minimumSize()).boundedTo(_child->maximumSize());
}

QSize AnimatedCard::minimumSizeHint() const
{
    return _child->minimumSizeHint().expandedTo(_child->minimumSize()).boundedTo(_child->maximumSize());
}

bool AnimatedCard::hasHeightForWidth() const
{
    return _child->hasHeightForWidth();
}

int AnimatedCard::heightForWidth(int width) const
{
    return _child->heightForWidth(width);
}

bool AnimatedCard::event(QEvent *event)
{
    // The child's size needs changed (it has no layout here to hear it): the layout
    // holding the card asks again, and the child takes its new place.
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        placeChild();
    }
    return QWidget::event(event);
}

void AnimatedCard::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (_scheduled || _started)
        return;
    _scheduled = true;
    placeChild();
    _delay.start();
}

void AnimatedCard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeChild();
}

void AnimatedCard::start()
{
    _started = true;
    auto *animation = new QPropertyAnimation(this, "progress", this);
    animation->setDuration(int(_duration.count()));
    animation->setEasingCurve(QEasingCurve::InOutCubic);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void AnimatedCard::placeChild()
{
    const int shift = qRound(height() * 0.1 * (1.0 - _progress));
    _child->setGeometry(0, shift, width(), height());
}
