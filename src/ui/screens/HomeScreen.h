#pragma once

#include <memory>

#include "ui/screens/PlaceholderScreen.h"

class MyApp;
class ScreenContext;

class HomeScreen : public PlaceholderScreen
{
    Q_OBJECT

public:
    explicit HomeScreen(MyApp &app, std::shared_ptr<ScreenContext> context, QWidget *parent = nullptr)
        : PlaceholderScreen(QStringLiteral("Главная"), parent)
    {
        (void)app; (void)context;
        setObjectName(QStringLiteral("HomeScreen"));
    }
};
