#pragma once

#include <optional>

#include <QString>

#include <sys/types.h>

// The cgroup (v2) of the helper's caller, when it holds the caller and its children alone:
// the client's own sockets (its account's checks, its latency probes, its measuring cores)
// are then told from every other program's by `socket cgroupv2`. On a desktop each program
// runs in a scope of its own; where they share one (no systemd), none.
class CallerCgroup
{
public:
    struct Match
    {
        QString path; // as nft reads it: relative to /sys/fs/cgroup
        int level = 0; // its depth in the cgroup v2 hierarchy
    };

    static std::optional<Match> of(pid_t caller);
};
