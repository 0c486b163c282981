// What the benchmarks of the window share: whether a widget has been painted since.
#pragma once

#include <QEvent>
#include <QPointer>
#include <QWidget>

// Records when `watched` has been painted once after construction (`painted` may be reset
// to wait for the next frame).
class FirstPaint : public QObject
{
public:
    explicit FirstPaint(QWidget *watched) : _watched(watched) { watched->installEventFilter(this); }
    ~FirstPaint() override
    {
        if (_watched)
            _watched->removeEventFilter(this);
    }
    bool painted = false;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }

private:
    QPointer<QWidget> _watched;
};
