#pragma once

#include <QLabel>

// A one-line plain-text label that cuts its text with an ellipsis when it is too narrow;
// the whole text stays in text() and in the tooltip.
class ElidedLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ElidedLabel(QWidget *parent = nullptr);

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};
