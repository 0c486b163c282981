#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class ServerProvider;

// "Проверить серверы": measures every listed server through the core, says how far it
// got ("Проверено 37 из 120") and offers to stop. Hidden when the holder has no real-delay
// service. The holder must outlive it.
class RealDelayBar : public QWidget
{
    Q_OBJECT

public:
    explicit RealDelayBar(ServerProvider &servers, QWidget *parent = nullptr);

    QPushButton *button() const { return _button; }
    QString progressText() const;

private:
    void redraw();
    void act();

    ServerProvider &_servers;
    QPushButton *_button;
    QLabel *_progress;
};
