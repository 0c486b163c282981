#pragma once

#include <memory>

#include "ui/screens/PlaceholderScreen.h"

class MyApp;
class ScreenContext;

class StatusScreen : public PlaceholderScreen
{
    Q_OBJECT

public:
    explicit StatusScreen(MyApp &app, std::shared_ptr<ScreenContext> context, QWidget *parent = nullptr)
        : PlaceholderScreen(QStringLiteral("Статус"), parent)
    {
        (void)app; (void)context;
        setObjectName(QStringLiteral("StatusScreen"));
    }
};
