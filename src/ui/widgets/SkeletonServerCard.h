#pragma once

#include <QWidget>

class ShimmerLoading;
class SkeletonLine;

// One server card's placeholder: a circle, two lines of text (40 % and 60 % of the
// window's width) and a pill, under a shimmer.
class SkeletonServerCard : public QWidget
{
    Q_OBJECT

public:
    explicit SkeletonServerCard(QWidget *parent = nullptr);

    ShimmerLoading *shimmer() const { return _shimmer; }

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitLines();

    ShimmerLoading *_shimmer;
    SkeletonLine *_title;
    SkeletonLine *_subtitle;
};
