#pragma once

#include <memory>

#include "ui/screens/PlaceholderScreen.h"

class MyApp;
class ScreenContext;

class SplitTunnelingScreen : public PlaceholderScreen
{
    Q_OBJECT

public:
    explicit SplitTunnelingScreen(MyApp &app, QWidget *parent = nullptr)
        : PlaceholderScreen(QStringLiteral("Маршрутизация"), parent)
    {
        (void)app;
        setObjectName(QStringLiteral("SplitTunnelingScreen"));
    }
};
