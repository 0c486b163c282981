#include "utils/LogPaths.h"

#include <QDir>

#include "platform/PlatformTraits.h"
#include "utils/PrivateFiles.h"

std::optional<QString> LogPaths::processEnvironment(const char *name)
{
    if (!qEnvironmentVariableIsSet(name))
        return std::nullopt;
    return qEnvironmentVariable(name);
}

QString LogPaths::resolveBaseFolder(const Environment &environment, bool useUserDataFolder)
{
    if (const auto localAppData = environment("LOCALAPPDATA"); localAppData && !localAppData->isEmpty())
        return *localAppData;
    if (useUserDataFolder) {
        // A shared temporary folder would let another local user plant a link at the
        // predictable log path, so the user's own data folder comes first.
        if (const auto dataHome = environment("XDG_DATA_HOME"); dataHome && QDir::isAbsolutePath(*dataHome))
            return *dataHome;
        if (const auto home = environment("HOME"); home && QDir::isAbsolutePath(*home))
            return QDir(*home).filePath(QStringLiteral(".local/share"));
    }
    if (const auto temp = environment("TEMP"))
        return *temp;
    if (const auto tmp = environment("TMP"))
        return *tmp;
    return QDir::tempPath();
}

QString LogPaths::getLogDirectory()
{
    const QString base = resolveBaseFolder(&LogPaths::processEnvironment, PlatformTraits::hasUserDataFolder);
    const QString directory = QDir(base).filePath(QStringLiteral("Vexlora/logs"));
    // Only the user reads what the client writes about its connections.
    PrivateFiles::makeFolder(QDir(base).filePath(QStringLiteral("Vexlora")));
    PrivateFiles::makeFolder(directory);
    return directory;
}

QString LogPaths::getAppLogFile()
{
    return QDir(getLogDirectory()).filePath(QStringLiteral("app.log"));
}
