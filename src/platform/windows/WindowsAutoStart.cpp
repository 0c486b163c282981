/*
 * Turns start at sign-in on or off by writing or removing one value in the Run key. The settings
 * store and program path can be passed in; otherwise the user's registry and the running
 * executable are used.
 */
#include "platform/windows/WindowsAutoStart.h"

#include <QCoreApplication>
#include <QDir>

#include "utils/Logger.h"

WindowsAutoStart::WindowsAutoStart(std::unique_ptr<QSettings> runKey, QString program)
    : _runKey(std::move(runKey))
    , _program(std::move(program))
{
    if (!_runKey)
        _runKey = std::make_unique<QSettings>(QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run"),
                                              QSettings::NativeFormat);
    if (_program.isEmpty())
        _program = QCoreApplication::applicationFilePath();
}

bool WindowsAutoStart::isEnabled() const
{
    // Picks up changes made outside this process, such as a value removed by hand.
    _runKey->sync();
    return !_runKey->value(valueName).toString().isEmpty();
}

bool WindowsAutoStart::setEnabled(bool enabled)
{
    if (enabled)
        _runKey->setValue(valueName, u'"' + QDir::toNativeSeparators(_program) + QStringLiteral("\" ")
                                         + QLatin1String(minimizedArgument));
    else
        _runKey->remove(valueName);
    // setValue() and remove() may only change a cache; the write happens here, so the status is
    // meaningful only afterwards.
    _runKey->sync();
    if (_runKey->status() != QSettings::NoError) {
        Logger::error(QStringLiteral("Автозапуск: не удалось изменить значение Run\\") + valueName);
        return false;
    }
    Logger::info(enabled ? QStringLiteral("Автозапуск включён") : QStringLiteral("Автозапуск выключен"));
    return true;
}
