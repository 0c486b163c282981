#pragma once

#include <QColor>
#include <QWidget>

class QVariantAnimation;

// A circular busy indicator: an arc turning once a second while shown.
class ProgressRing : public QWidget
{
    Q_OBJECT

public:
    explicit ProgressRing(int diameter = 36, QColor color = QColor(), QWidget *parent = nullptr);

    QSize sizeHint() const override { return {_diameter, _diameter}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int _diameter;
    QColor _color;
    qreal _angle = 0;
    QVariantAnimation *_animation;
};
