#pragma once

#include <memory>

#include "ui/screens/PlaceholderScreen.h"

class MyApp;
class ScreenContext;

class SettingsScreen : public PlaceholderScreen
{
    Q_OBJECT

public:
    explicit SettingsScreen(MyApp &app, std::shared_ptr<ScreenContext> context, QWidget *parent = nullptr)
        : PlaceholderScreen(QStringLiteral("Настройки"), parent)
    {
        (void)app; (void)context;
        setObjectName(QStringLiteral("SettingsScreen"));
    }
};
