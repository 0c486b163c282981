#pragma once

#include <QWidget>

// A grey placeholder rectangle shown while data loads.
class SkeletonBox : public QWidget
{
    Q_OBJECT

public:
    // A width of 0 stretches to the space given.
    SkeletonBox(int width, int height, qreal radius, QWidget *parent = nullptr);

    void setRadius(qreal radius) { _radius = radius; update(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal _radius;
};
