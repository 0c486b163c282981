#pragma once

#include <QWidget>

class QVariantAnimation;
class ScaleButton;

// The home screen's big connect button: 80 pixels high, a power icon and a label in `onPrimary` on
// a gradient that follows the state (blue to teal, or green while connected); changes of
// its look cross-fade over 250 ms. It shrinks while pressed; while connecting it ignores
// presses.
class ConnectButton : public QWidget
{
    Q_OBJECT

public:
    enum class Look { connect, connecting, connected, disconnecting };

    explicit ConnectButton(QWidget *parent = nullptr);

    void setLook(Look look);
    Look look() const { return _look; }
    QString label() const;

signals:
    void tapped();

private:
    class Face;

    Face *_face;
    ScaleButton *_scale;
    Look _look = Look::connect;
};
