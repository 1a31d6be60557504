#pragma once

#include <cstddef>
#include <cstdint>

// A TGA file's 18-byte header, read as numbers: the size and layout of its
// pixels, before any decoder sees them. The game's loader checks pictures
// with it, and the match server reads the ball's width with it, drawing
// nothing.
inline constexpr std::uint64_t kTgaHeaderBytes = 18;

struct TgaLayout {
    int width = 0;
    int height = 0;
    int bytesPerPixel = 0;      // of the pixel data: an index, a grey level or a colour
    bool runLength = false;
    std::size_t pixelStart = 0;  // after the header, the id field and the colour map
};

// The header's layout; false when the bytes hold no whole header, an image
// type other than colour-mapped, true-colour or grey (plain or run-length),
// or a pixel depth a TGA file cannot have.
bool readTgaLayout(const unsigned char* bytes, std::size_t size, TgaLayout& layout);
