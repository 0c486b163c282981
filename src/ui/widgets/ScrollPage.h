#pragma once

#include <QScrollArea>

// A page that scrolls vertically only: its content always takes the viewport's width.
class ScrollPage : public QScrollArea
{
    Q_OBJECT

public:
    explicit ScrollPage(QWidget *content, QWidget *parent = nullptr);
};
