#pragma once

#include <memory>

#include "ui/screens/PlaceholderScreen.h"

class MyApp;
class ScreenContext;

class ServersScreen : public PlaceholderScreen
{
    Q_OBJECT

public:
    explicit ServersScreen(MyApp &app, std::shared_ptr<ScreenContext> context, QWidget *parent = nullptr)
        : PlaceholderScreen(QStringLiteral("Серверы"), parent)
    {
        (void)app; (void)context;
        setObjectName(QStringLiteral("ServersScreen"));
    }
};
