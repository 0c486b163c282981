#pragma once

// The outcome of the update check at start.
enum class UpdateStatus {
    noUpdate,
    softUpdate,  // an optional update exists; nothing is shown for it
    forceUpdate, // the client must be updated before use
};
