#pragma once

#include <QtGlobal>

// Compile-time facts about the platform the client is built for.
namespace PlatformTraits {
#ifdef Q_OS_WIN
inline constexpr bool hasUserDataFolder = false; // LOCALAPPDATA is the per-user folder there
#else
inline constexpr bool hasUserDataFolder = true;  // XDG_DATA_HOME or ~/.local/share
#endif
} // namespace PlatformTraits
