#pragma once

#include <functional>

#include <QWidget>

#include "ui/theme/Looks.h"

class QHBoxLayout;
class QLabel;
class QToolButton;

// A bar on the surface colour with a centred title, an optional back arrow at the left and actions at
// the right. A title too long to sit clear of both sides at the usual size takes a smaller
// one (and ends with "…" past that), so that it reads as centred.
class AppBar : public QWidget
{
    Q_OBJECT

public:
    explicit AppBar(Text title, QWidget *parent = nullptr);

    // Shows the back arrow; pressing it runs `onBack`.
    void setBack(std::function<void()> onBack);
    void addAction(QWidget *action);
    QToolButton *backButton() const { return _back; }
    QLabel *title() const { return _title; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fitTitle();

    QLabel *_title;
    QToolButton *_back;
    QHBoxLayout *_actions;
    std::function<void()> _onBack;
};
