/*
 * Carries the window from shown to ended: a close event either becomes a request signal or ends
 * the window, and destroyWindow() ends it directly. Both endings share one flag, so
 * destroyRequested() is emitted at most once and the window is not shown again by showAndFocus().
 */
#include "ui/MainWindow.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Vexlora"));
    setMinimumSize(windowSize);
    resize(windowSize);
}

void MainWindow::centreOnScreen()
{
    const QScreen *target = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!target)
        return;
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), target->availableGeometry()));
}

void MainWindow::showAndFocus()
{
    if (_destroyed)
        return;
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
}

void MainWindow::destroyWindow()
{
    if (_destroyed)
        return;
    _destroyed = true;
    // With the guard lifted, a later close event is accepted instead of asking again.
    _preventClose = false;
    hide();
    emit destroyRequested();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (_preventClose) {
        event->ignore();
        emit closeRequested();
        return;
    }
    event->accept();
    if (!_destroyed) {
        _destroyed = true;
        emit destroyRequested();
    }
}
