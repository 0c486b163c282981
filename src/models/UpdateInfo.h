#pragma once

#include <QString>

#include "utils/Json.h"

// The update endpoint's answer. Every text is empty and every flag false when the
// answer leaves it out or sends null.
struct UpdateInfo
{
    QString currentVersion;
    QString latestVersion;
    QString minSupportedVersion;
    QString downloadUrl;
    bool needUpdate = false;
    bool forceUpdate = false;

    // Throws FormatError when a member has another type ("platform" must be text too).
    static UpdateInfo fromJson(const Json &json);
    bool operator==(const UpdateInfo &other) const = default;
};
