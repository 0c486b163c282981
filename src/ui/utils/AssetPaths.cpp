/*
 * Joins relative asset names to one base folder; no file is opened or looked for.
 */
#include "ui/utils/AssetPaths.h"

#include <QCoreApplication>
#include <QDir>

namespace {
QString &overrideDir()
{
    static QString folder;
    return folder;
}
} // namespace

QString AssetPaths::baseDir()
{
    // applicationDirPath() needs the application object, so without an override ask for paths only
    // once that exists. Setting an empty folder brings this default back.
    return overrideDir().isEmpty() ? QCoreApplication::applicationDirPath() : overrideDir();
}

void AssetPaths::setBaseDir(const QString &folder)
{
    overrideDir() = folder;
}

QString AssetPaths::appIcon()
{
    return resolve(QStringLiteral("assets/icons/vexlora.svg"));
}

QString AssetPaths::resolve(const QString &relative)
{
    return QDir(baseDir()).filePath(relative);
}

QString AssetPaths::flagImage(const QString &code)
{
    return resolve(QStringLiteral("assets/icons/flags/%1.svg").arg(code.toLower()));
}
