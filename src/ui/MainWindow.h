#pragma once

#include <QMainWindow>

class QScreen;

// The one top-level window: 400 × 700, centred, never smaller where that fits, titled
// "Vexlora", with the product's icon. Where 700 pixels do not fit (a laptop at 150 %), it
// takes the available height and never less than that, and its pages scroll. While
// closing is prevented, the close button only emits closeRequested(); "destroying" the
// window hides it for good and emits destroyRequested(), on which the application ends.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    static constexpr QSize windowSize{400, 700};

    explicit MainWindow(QWidget *parent = nullptr);

    // Places the window, its frame included, inside the available geometry of the screen it
    // is on (the primary one before it is shown; the primary one when its own is gone):
    // centred, its height cut to what fits, its title bar on screen.
    void placeOnScreen();
    // Where the window goes inside `available` (frame included), given its frame's margins:
    // the window's own geometry (without the frame).
    static QRect placement(const QRect &available, const QMargins &frame);
    // Shows the window, restoring it when minimised, and gives it the keyboard focus.
    void showAndFocus();
    void setPreventClose(bool prevent) { _preventClose = prevent; }
    bool preventClose() const { return _preventClose; }
    void destroyWindow();
    bool isDestroyed() const { return _destroyed; }

signals:
    void closeRequested();
    void destroyRequested();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // The frame's margins: the native window's once it exists (Windows knows them before
    // the window is shown); none where the window manager adds the frame later.
    QMargins frameMarginsNow();
    // The window placed on `target` for a frame of `frame`, never smaller than that.
    void applyPlacement(const QScreen &target, const QMargins &frame);
    // Whether the window's title bar lies on a screen now.
    bool titleBarOnScreen() const;

    bool _preventClose = false;
    bool _frameChecked = false; // the real frame checked against the screen after the first show
    bool _destroyed = false;
};
