#pragma once

#include <QMainWindow>

// The one top-level window: 400 × 700, centred, never smaller, titled "Vexlora". While
// closing is prevented, the close button only emits closeRequested(); "destroying" the
// window hides it for good and emits destroyRequested(), on which the application ends.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    static constexpr QSize windowSize{400, 700};

    explicit MainWindow(QWidget *parent = nullptr);

    // Centres the window on the screen it is on (the primary one before it is shown).
    void centreOnScreen();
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

private:
    bool _preventClose = false;
    bool _destroyed = false;
};
