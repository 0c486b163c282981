/*
 * Makes the forced-update screen the window's central content, lets the window close and returns
 * the screen to the caller.
 */
#include "ui/ForceUpdateApp.h"

#include "ui/MainWindow.h"

ForceUpdateScreen *ForceUpdateApp::run(MainWindow &window, UpdateInfo info, ForceUpdateScreen::UrlOpener opener)
{
    auto *screen = new ForceUpdateScreen(std::move(info), std::move(opener));
    window.setWindowTitle(QStringLiteral("Vexlora Update"));
    window.setPreventClose(false);
    window.setCentralWidget(screen);
    return screen;
}
