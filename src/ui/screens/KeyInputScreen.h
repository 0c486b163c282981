#pragma once

#include <memory>

#include "ui/screens/PlaceholderScreen.h"

class MyApp;
class ScreenContext;

class KeyInputScreen : public PlaceholderScreen
{
    Q_OBJECT

public:
    explicit KeyInputScreen(MyApp &app, QWidget *parent = nullptr)
        : PlaceholderScreen(QStringLiteral("Ключ доступа"), parent)
    {
        (void)app;
        setObjectName(QStringLiteral("KeyInputScreen"));
    }
};
