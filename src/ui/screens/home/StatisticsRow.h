#pragma once

#include <QWidget>

#include "ui/screens/home/HomeState.h"

class QLabel;

// Two small cards while connected: how long the connection has stood and the download speed.
class StatisticsRow : public QWidget
{
    Q_OBJECT

public:
    explicit StatisticsRow(QWidget *parent = nullptr);

    void show(const HomeState::Statistics &state);

private:
    QLabel *_time = nullptr;
    QLabel *_speed = nullptr;
};
