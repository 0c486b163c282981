#pragma once

// Whether the client starts (to the tray, with --minimized) when the user signs in to the
// desktop: read from and written to the desktop's own place for it, never a copy.
class AutoStart
{
public:
    virtual ~AutoStart() = default;

    virtual bool isEnabled() const = 0;
    // False, with a log line, when the entry could not be written or removed.
    virtual bool setEnabled(bool enabled) = 0;

    // The argument a start at login passes.
    static constexpr const char *minimizedArgument = "--minimized";
};
