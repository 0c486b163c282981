#pragma once

#include <QFrame>

#include "ui/screens/home/HomeState.h"

class QLabel;
class QPushButton;

// The chosen server (a row that opens the list), its latency, a word when a measurement
// found it not working, and the shortcut to the fastest server.
class ServerCard : public QFrame
{
    Q_OBJECT

public:
    explicit ServerCard(QWidget *parent = nullptr);

    void show(const HomeState::Server &state);

signals:
    void openRequested();
    void fastestRequested();

private:
    void redraw();

    HomeState::Server _state;
    QLabel *_caption = nullptr;
    QLabel *_region = nullptr;
    QLabel *_ping = nullptr;
    QLabel *_failure = nullptr;
    QPushButton *_fastest = nullptr;
};
