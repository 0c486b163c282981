#pragma once

#include <QFrame>

#include "ui/screens/home/HomeState.h"

class QGraphicsOpacityEffect;
class QLabel;

// "Текущее подключение": the public address and its location, with a refresh button (a
// spinner while a lookup runs); a new address fades in.
class ConnectionCard : public QFrame
{
    Q_OBJECT

public:
    explicit ConnectionCard(QWidget *parent = nullptr);

    void show(const HomeState::Address &state);

signals:
    void refreshRequested();

private:
    QWidget *_refresh = nullptr;
    QWidget *_spinner = nullptr;
    QLabel *_ip = nullptr;
    QLabel *_location = nullptr;
    QGraphicsOpacityEffect *_fade = nullptr;
    QString _shownIp;
    bool _first = true;
};
