#pragma once

#include <QtGlobal>

// Compile-time facts about the platform the client is built for.
namespace PlatformTraits {
#ifdef Q_OS_WIN
inline constexpr bool hasUserDataFolder = false; // LOCALAPPDATA is the per-user folder there
inline constexpr bool settingsAreAFile = false;  // QSettings' native format is the registry
inline constexpr const char *updatePlatform = "windows"; // what the update check asks for
#else
inline constexpr bool hasUserDataFolder = true;  // XDG_DATA_HOME or ~/.local/share
inline constexpr bool settingsAreAFile = true;   // an INI file under XDG_CONFIG_HOME
inline constexpr const char *updatePlatform = "linux";
#endif
} // namespace PlatformTraits
