#pragma once

#include "ui/screens/ChoiceDialog.h"

// The interface's language: each named in its own language.
class LanguageDialog : public ChoiceDialog
{
    Q_OBJECT

public:
    // The stored value's name; an unknown value reads as Russian.
    static QString text(const QString &value);

    LanguageDialog(const QString &current, QWidget *parent = nullptr);
};
