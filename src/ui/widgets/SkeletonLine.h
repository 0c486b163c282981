#pragma once

#include "ui/widgets/SkeletonBox.h"

// A placeholder line of text: a box with fully rounded ends.
class SkeletonLine : public SkeletonBox
{
    Q_OBJECT

public:
    SkeletonLine(int width, int height, QWidget *parent = nullptr)
        : SkeletonBox(width, height, height / 2.0, parent)
    {
    }
};
