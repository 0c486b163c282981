#pragma once

#include <functional>
#include <optional>

#include <QString>

// Where the application log lives: <base>/Vexlora/logs/app.log.
class LogPaths
{
public:
    using Environment = std::function<std::optional<QString>(const char *name)>;

    // The log directory, created with its parents if missing.
    static QString getLogDirectory();
    // The log file inside it (not created).
    static QString getAppLogFile();

    // The base folder: LOCALAPPDATA when set and not empty; where the platform has a
    // per-user data folder (XDG), that folder next; then TEMP, then TMP (each taken as
    // soon as it is set), then the system temporary folder.
    static QString resolveBaseFolder(const Environment &environment, bool useUserDataFolder);

private:
    static std::optional<QString> processEnvironment(const char *name);
};
