#pragma once

struct Rgb {
    unsigned char r;
    unsigned char g;
    unsigned char b;
};

// The plain background colour a seed stands for.
Rgb backgroundColourForSeed(int seed);
