/*
 * Shows a file selected in Explorer by running explorer.exe through the command runner.
 */
#include "platform/windows/WindowsFileManager.h"

#include <QDir>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

QString WindowsFileManager::explorerPath()
{
#ifdef Q_OS_WIN
    wchar_t folder[MAX_PATH];
    const UINT length = GetWindowsDirectoryW(folder, MAX_PATH);
    // For a buffer that is too small the call returns the size needed, so only a smaller length
    // means that a path was written.
    if (length > 0 && length < MAX_PATH)
        return QString::fromWCharArray(folder, int(length)) + QStringLiteral("\\explorer.exe");
#endif
    return QStringLiteral("C:\\Windows\\explorer.exe");
}

QCoro::Task<> WindowsFileManager::revealFile(QString path)
{
    co_await _runner.run(explorerPath(), {QStringLiteral("/select,"), QDir::toNativeSeparators(path)});
}
