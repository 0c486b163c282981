#pragma once

#include <chrono>

#include <QColor>
#include <QTimer>
#include <QWidget>

class QLabel;

// The transient notice: a short plain text at the bottom of its parent, on a coloured
// band, for a few seconds. A new notice replaces the one shown.
class NoticeBar : public QWidget
{
    Q_OBJECT

public:
    explicit NoticeBar(QWidget *parent);

    void show(const QString &text, const QColor &color, std::chrono::milliseconds duration);
    QString text() const;
    QColor color() const { return _color; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void place();

    QLabel *_label;
    QColor _color;
    QTimer _timer;
};
