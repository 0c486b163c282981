#pragma once

#include "ui/screens/ChoiceDialog.h"

// "Тема": the desktop's colour scheme, light or dark.
class ThemeDialog : public ChoiceDialog
{
    Q_OBJECT

public:
    // The stored value and its text; an unknown value reads as the system's.
    static QString text(const QString &value);

    ThemeDialog(const QString &current, QWidget *parent = nullptr);
};
