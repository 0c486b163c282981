/*
 * Joins level, message and optional error into one line, such as "[info] text | error: reason",
 * and sends it to the debugger output as UTF-16.
 */
#include "platform/DeveloperLog.h"

#include <windows.h>

void DeveloperLog::write(const char *level, const QString &message, const std::optional<QString> &error)
{
    QString text = QLatin1Char('[') + QLatin1String(level) + QStringLiteral("] ") + message;
    if (error)
        text += QStringLiteral(" | error: ") + *error;
    text += QLatin1Char('\n');
    OutputDebugStringW(reinterpret_cast<const wchar_t *>(text.utf16()));
}
