#pragma once

// Spacing steps, in logical pixels.
struct VpnSpacing
{
    static constexpr int xs = 4;
    static constexpr int sm = 8;
    static constexpr int md = 12;
    static constexpr int lg = 16;
    static constexpr int xl = 20;
};
