#pragma once

#include <QFrame>

#include "ui/screens/home/HomeState.h"

class IconTile;
class QLabel;
class QPushButton;

// The connection's state at the top of home: idle, connecting, checking or disconnecting
// (an icon and a line), connected (the server's flag and name, a pulse), or a connection
// that does not carry traffic (a warning with the way out to the fastest other server), or
// a key the service no longer accepts (with the way to sign in with another).
class StatusCard : public QFrame
{
    Q_OBJECT

public:
    explicit StatusCard(QWidget *parent = nullptr);

    void show(const HomeState::Status &state);

signals:
    void fastestRequested();
    void signInAgainRequested();

private:
    void redraw();

    HomeState::Status _state;
    QWidget *_idle = nullptr;
    IconTile *_idleIcon = nullptr;
    QLabel *_idleText = nullptr;
    QWidget *_connected = nullptr;
    QWidget *_flagHolder = nullptr;
    QString _shownFlag;
    QLabel *_region = nullptr;
    QWidget *_trouble = nullptr;
    IconTile *_troubleIcon = nullptr;
    QLabel *_troubleText = nullptr;
    QLabel *_troubleDetail = nullptr;
    QPushButton *_troubleAction = nullptr;
    QPushButton *_signInAgain = nullptr;
};
