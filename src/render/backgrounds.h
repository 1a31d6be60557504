#pragma once

struct Rgb {
    unsigned char r;
    unsigned char g;
    unsigned char b;
};

// The plain background colour a seed stands for.
Rgb backgroundColourForSeed(int seed);

inline constexpr int kMaxFadeRate = 30720;  // an opaque background at 120 ticks a second
inline constexpr int kMinFadeRate = 0;      // no background at all: trails never fade
