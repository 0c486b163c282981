#pragma once

#include <QtGlobal>

// Compile-time facts about the platform the client is built for.
namespace PlatformTraits {
#ifdef Q_OS_WIN
inline constexpr bool hasUserDataFolder = false; // LOCALAPPDATA is the per-user folder there
inline constexpr bool settingsAreAFile = false;  // QSettings' native format is the registry
#else
inline constexpr bool hasUserDataFolder = true;  // XDG_DATA_HOME or ~/.local/share
inline constexpr bool settingsAreAFile = true;   // an INI file under XDG_CONFIG_HOME
#endif
} // namespace PlatformTraits
