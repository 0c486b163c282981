#pragma once

#include <functional>

#include <QFrame>

// A frame that acts as one button: a click or Space/Enter runs its action.
class ClickableFrame : public QFrame
{
    Q_OBJECT

public:
    explicit ClickableFrame(std::function<void()> onClick, QWidget *parent = nullptr);

    void setOnClick(std::function<void()> onClick) { _onClick = std::move(onClick); }
    void setClickable(bool clickable);
    bool isClickable() const { return _clickable; }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    std::function<void()> _onClick;
    bool _clickable = true;
};
