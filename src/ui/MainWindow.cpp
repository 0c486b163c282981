#include "ui/MainWindow.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QWindow>

#include <algorithm>

#include "ui/utils/AssetPaths.h"

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Vexlora"));
    setWindowIcon(QIcon(AssetPaths::appIcon()));
    setMinimumSize(windowSize);
    resize(windowSize);
}

QRect MainWindow::placement(const QRect &available, const QMargins &frame)
{
    const int width = std::clamp(available.width() - frame.left() - frame.right(), 1, int(windowSize.width()));
    const int height = std::clamp(available.height() - frame.top() - frame.bottom(), 1, int(windowSize.height()));
    const QSize outer(width + frame.left() + frame.right(), height + frame.top() + frame.bottom());
    const QRect framed = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, outer, available);
    return framed.marginsRemoved(frame);
}

QMargins MainWindow::frameMarginsNow()
{
    winId(); // the native window, whose frame the platform knows (Windows) or learns later
    return windowHandle() ? windowHandle()->frameMargins() : QMargins();
}

bool MainWindow::titleBarOnScreen() const
{
    const QRect frame = frameGeometry();
    const QRect titleBar(frame.left(), frame.top(), frame.width(), std::max(1, geometry().top() - frame.top()));
    const QList<QScreen *> screens = QGuiApplication::screens();
    return std::any_of(screens.cbegin(), screens.cend(), [&titleBar](const QScreen *each) {
        return each->availableGeometry().contains(titleBar.topLeft() + QPoint(titleBar.width() / 2, 0));
    });
}

void MainWindow::placeOnScreen()
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    const QScreen *target = screen();
    if (!target || !screens.contains(target))
        target = QGuiApplication::primaryScreen();
    if (!target)
        return;
    applyPlacement(*target, frameMarginsNow());
}

void MainWindow::applyPlacement(const QScreen &target, const QMargins &frame)
{
    const QRect placed = placement(target.availableGeometry(), frame);
    setMinimumSize(placed.size());
    setGeometry(placed);
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (_frameChecked)
        return;
    _frameChecked = true;
    // The frame a platform reports before the first show can be short of the real one
    // (Wine scaled to 150 % gave the title bar only): once shown, the real frame goes inside.
    QTimer::singleShot(0, this, [this] {
        const QScreen *target = screen();
        if (target && windowHandle() && !target->availableGeometry().contains(frameGeometry()))
            applyPlacement(*target, windowHandle()->frameMargins());
    });
}

void MainWindow::showAndFocus()
{
    if (_destroyed)
        return;
    // Back from the tray onto the screen it was on; where that screen is gone (a monitor
    // unplugged meanwhile), onto the primary one.
    if (!isVisible() && !titleBarOnScreen())
        placeOnScreen();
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
