#pragma once

#include <QImage>
#include <QWidget>

#include "utils/DeferredCall.h"

class QVariantAnimation;

// A light band sweeping left to right across the child once per period, drawn only over
// the child's own painted pixels. The band's rectangle is the child's bounds moved right
// by t × its width, t running from −2 to +2 each period (ease-in-out): it overlaps the
// child only while −1 < t < 1.
class ShimmerLoading : public QWidget
{
    Q_OBJECT

public:
    explicit ShimmerLoading(QWidget *child, int periodMs = 1500, QWidget *parent = nullptr);

    QWidget *child() const { return _child; }
    qreal t() const { return _t; }
    // For tests: holds the sweep at `t`.
    void setT(qreal t);
    bool isSweeping() const;
    // The band's rectangle in the child's coordinates.
    QRectF bandRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class Overlay;

    void refreshMask();
    void scheduleMask();
    void refreshMaskAndOverlay();

    QWidget *_child;
    Overlay *_overlay;
    QVariantAnimation *_animation;
    QImage _mask; // the child's painted pixels
    qreal _t = -2;
    DeferredCall _deferredMask{this, [this] { refreshMaskAndOverlay(); }};
};
