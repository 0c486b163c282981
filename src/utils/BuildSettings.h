// The settings of a build: the service's addresses, the public lookup services and the
// built-in entry servers. Their values live in one small generated translation unit
// (cmake/BuildSettings.cpp.in), so that builds which differ only in them share every other
// compiled file.
#pragma once

#include <span>
#include <string_view>

#include <QString>

namespace BuildSettings {

extern const std::string_view appVersion;
extern const std::string_view buildNumber;
extern const std::string_view apiBaseUrl;
extern const std::string_view updateBaseUrl;
extern const std::string_view websiteUrl;
extern const std::string_view ipifyUrl;
extern const std::string_view ipEchoUrl;
extern const std::string_view geolocationUrl;
extern const std::string_view connectivityUrl;
extern const std::string_view xhttpPlaceholderHost;

// Built-in entry server links. They carry user ids: never log them.
extern const std::span<const std::string_view> builtinEntryLinks;

// A setting as Qt text.
inline QString text(std::string_view value)
{
    return QString::fromUtf8(value.data(), qsizetype(value.size()));
}

} // namespace BuildSettings
