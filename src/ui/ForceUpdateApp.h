#pragma once

#include "models/UpdateInfo.h"
#include "ui/screens/ForceUpdateScreen.h"

class MainWindow;

// The whole application of a client that must be updated: the window, titled
// "Vexlora Update", shows only the forced-update screen; closing it ends the process.
class ForceUpdateApp
{
public:
    static ForceUpdateScreen *run(MainWindow &window, UpdateInfo info, ForceUpdateScreen::UrlOpener opener);
};
