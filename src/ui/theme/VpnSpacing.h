#pragma once

// Spacing steps, in logical pixels.
struct VpnSpacing
{
    static constexpr int none = 0;
    static constexpr int xxs = 2;
    static constexpr int xs = 4;
    static constexpr int tight = 6; // an icon and its text
    static constexpr int sm = 8;
    static constexpr int row = 10; // between the cards of a list
    static constexpr int md = 12;
    static constexpr int inset = 14; // inside a row card
    static constexpr int lg = 16;
    static constexpr int xl = 20; // a screen's side margins
    static constexpr int xxl = 24;
    static constexpr int xxxl = 32;
};
