#pragma once

// How many descriptors (sockets among them) the process may hold at once. The latency
// meter opens one socket per server at the same time; a soft limit of 1,024, usual on
// Linux desktops, would fail a list of a thousand servers with "too many open files".
class OpenFileLimit
{
public:
    // Raises the soft limit as far as `wanted` within the hard one; the limit in force
    // afterwards (no limit of this kind: `wanted`).
    static int raiseTo(int wanted);
};
