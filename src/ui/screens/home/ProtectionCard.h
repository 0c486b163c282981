#pragma once

#include <QFrame>

class IconTile;
class QLabel;
class QPushButton;

// What the kill switch holds, when it is more than a connection standing behind it:
// "Интернет заблокирован до подключения VPN" with "Переподключиться" and "Отключить
// блокировку" (the core died, the server stopped answering, mending gave up, or a crashed
// run left the block), or "Защита прервана" when the helper ended (its rules went with it
// and traffic flows unprotected). Hidden otherwise.
class ProtectionCard : public QFrame
{
    Q_OBJECT

public:
    enum class Look { hidden, blocked, interrupted };

    explicit ProtectionCard(QWidget *parent = nullptr);

    void show(Look look);
    Look look() const { return _look; }

signals:
    void reconnectRequested();
    void liftRequested();

private:
    void redraw();

    Look _look = Look::hidden;
    IconTile *_icon = nullptr;
    QLabel *_title = nullptr;
    QLabel *_detail = nullptr;
    QPushButton *_reconnect = nullptr;
    QPushButton *_lift = nullptr;
};
