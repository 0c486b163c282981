#pragma once

#include <optional>

#include "models/UpdateInfo.h"
#include "models/UpdateStatus.h"

// What the update check found; no info when no answer could be read.
struct UpdateCheckResult
{
    UpdateStatus status = UpdateStatus::noUpdate;
    std::optional<UpdateInfo> info;
};
