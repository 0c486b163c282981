#pragma once

#include <QtGlobal>

// Compile-time facts about the platform the client is built for.
namespace PlatformTraits {
#ifdef Q_OS_WIN
inline constexpr bool hasUserDataFolder = false; // LOCALAPPDATA is the per-user folder there
inline constexpr bool settingsAreAFile = false;  // QSettings' native format is the registry
inline constexpr const char *updatePlatform = "windows"; // what the update check asks for
// The access key's name in the credential store: Credential Manager targets are one flat
// namespace shared by every program, so the name carries the product's.
inline constexpr const char *accessKeyName = "Vexlora/short_uuid";
inline constexpr const char *formerAccessKeyName = "short_uuid"; // moved once to the above
#else
inline constexpr bool hasUserDataFolder = true;  // XDG_DATA_HOME or ~/.local/share
inline constexpr bool settingsAreAFile = true;   // an INI file under XDG_CONFIG_HOME
inline constexpr const char *updatePlatform = "linux";
inline constexpr const char *accessKeyName = "short_uuid"; // the Secret Service keeps the service name beside it
inline constexpr const char *formerAccessKeyName = nullptr;
#endif
} // namespace PlatformTraits
