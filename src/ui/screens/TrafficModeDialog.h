#pragma once

#include "ui/screens/ChoiceDialog.h"

// "Режим подключения": the system proxy (programs that follow it), or every program's
// traffic through the VPN.
class TrafficModeDialog : public ChoiceDialog
{
    Q_OBJECT

public:
    static constexpr const char *systemProxy = "system_proxy";
    static constexpr const char *wholeSystem = "whole_system";

    // The value for the stored setting, and its text.
    static QString value(bool wholeSystemMode);
    static QString text(bool wholeSystemMode);

    TrafficModeDialog(bool wholeSystemMode, QWidget *parent = nullptr);
};
