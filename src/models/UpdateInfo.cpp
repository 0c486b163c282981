/*
 * Turns the update endpoint's JSON answer into an UpdateInfo, one member at a time; a member of
 * the wrong type throws before the return, so a caller gets either a complete record or none.
 */
#include "models/UpdateInfo.h"

#include "utils/JsonFields.h"

UpdateInfo UpdateInfo::fromJson(const Json &json)
{
    const Json &object = JsonFields::requireObject(json, "the update answer");
    JsonFields::optionalString(object, "platform"); // checked, not kept
    UpdateInfo info;
    info.currentVersion = JsonFields::string(object, "current_version", {});
    info.latestVersion = JsonFields::string(object, "latest_version", {});
    info.minSupportedVersion = JsonFields::string(object, "min_supported_version", {});
    info.downloadUrl = JsonFields::string(object, "download_url", {});
    info.needUpdate = JsonFields::boolean(object, "need_update", false);
    info.forceUpdate = JsonFields::boolean(object, "force_update", false);
    return info;
}
