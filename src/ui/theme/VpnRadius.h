/*
 * Compile-time constants shared as plain ints, so no object of the struct is needed.
 */
#pragma once

// Corner radii, in logical pixels.
struct VpnRadius
{
    static constexpr int xsmall = 10;
    static constexpr int small = 12;
    static constexpr int button = 14;
    static constexpr int medium = 16;
    static constexpr int large = 20;
    static constexpr int pill = 9999;
};
