#pragma once

#include <memory>

#include <QSettings>
#include <QString>

#include "platform/AutoStart.h"

// The value "Vexlora" under HKCU\Software\Microsoft\Windows\CurrentVersion\Run: the quoted
// program and --minimized. Only QSettings, so it builds (and is tested) everywhere.
class WindowsAutoStart : public AutoStart
{
public:
    // `runKey` defaults to the user's Run key in the registry; `program` to this program.
    explicit WindowsAutoStart(std::unique_ptr<QSettings> runKey = {}, QString program = {});

    bool isEnabled() const override;
    bool setEnabled(bool enabled) override;

    static inline const QString valueName = QStringLiteral("Vexlora");

private:
    std::unique_ptr<QSettings> _runKey;
    QString _program;
};
