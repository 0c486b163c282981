#pragma once

#include <functional>

#include <QFrame>

#include "ui/widgets/Pressable.h"

// A frame that acts as one button: a click or Space/Enter runs its action.
class ClickableFrame : public QFrame, public Pressable
{
    Q_OBJECT

public:
    explicit ClickableFrame(std::function<void()> onClick, QWidget *parent = nullptr);

    void setOnClick(std::function<void()> onClick) { _onClick = std::move(onClick); }
    void setClickable(bool clickable);
    bool isClickable() const { return _clickable; }
    // A click, for the keyboard and assistive technology; nothing when not clickable.
    void press() override;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    std::function<void()> _onClick;
    bool _clickable = true;
};
