#pragma once

#include <QString>

#include "platform/AutoStart.h"

// An XDG autostart entry, `$XDG_CONFIG_HOME/autostart/vexlora.desktop`, that starts the
// program to the tray. An entry the user turned off (Hidden=true) counts as off.
class LinuxAutoStart : public AutoStart
{
public:
    // `entryPath` and `program` default to the user's autostart folder and this program.
    explicit LinuxAutoStart(QString entryPath = {}, QString program = {});

    bool isEnabled() const override;
    bool setEnabled(bool enabled) override;

    // The program as the Exec key of a desktop entry takes it: quoted when it must be.
    static QString execValue(const QString &program);

private:
    QString _entryPath;
    QString _program;
};
