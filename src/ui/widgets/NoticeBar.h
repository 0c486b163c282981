#pragma once

#include <chrono>
#include <functional>

#include <QColor>
#include <QTimer>
#include <QWidget>

#include "ui/theme/Looks.h"

class QLabel;
class QPushButton;

// The transient notice: a short plain text at the bottom of its parent, on a coloured
// band, for a few seconds. A new notice replaces the one shown.
class NoticeBar : public QWidget
{
    Q_OBJECT

public:
    explicit NoticeBar(QWidget *parent);

    // `detail`: an optional smaller second line; `actionLabel`: an optional button that
    // runs `action` and closes the notice.
    void show(const QString &text, ColorRole color, std::chrono::milliseconds duration,
              const QString &detail = {}, const QString &actionLabel = {}, std::function<void()> action = {});
    QString text() const;
    QString detail() const;
    QPushButton *actionButton() const { return _action; }
    QColor color() const { return _color ? _color() : QColor(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void place();

    QLabel *_label;
    QLabel *_detail;
    QPushButton *_action;
    std::function<void()> _onAction;
    ColorRole _color = nullptr; // the fill, read when painting; text in `onPrimary` on it
    QTimer _timer;
};
