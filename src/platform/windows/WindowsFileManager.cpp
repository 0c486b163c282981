#include "platform/windows/WindowsFileManager.h"

#include <QDir>

QCoro::Task<> WindowsFileManager::revealFile(QString path)
{
    co_await _runner.run(QStringLiteral("explorer.exe"), {QStringLiteral("/select,"), QDir::toNativeSeparators(path)});
}
