#pragma once

#include <functional>

#include <QString>

class QWidget;

// Builds a screen; one that throws while it is built is logged and replaced by an empty
// widget of zero size, so a faulty screen never takes the window down with it.
class ScreenBuilder
{
public:
    static QWidget *build(const QString &name, const std::function<QWidget *()> &factory);
};
