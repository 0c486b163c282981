#pragma once

#include <QMargins>
#include <QWidget>

// A 40 × 40 placeholder circle with an outer margin.
class SkeletonCircle : public QWidget
{
    Q_OBJECT

public:
    explicit SkeletonCircle(QMargins margin = {}, int diameter = 40, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QMargins _margin;
};
