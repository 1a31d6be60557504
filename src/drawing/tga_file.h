#pragma once

#include <cstddef>
#include <cstdint>

#include "core/tga_header.h"

// What a TGA file's bytes say before any decoder sees them: its size from the
// header (core/tga_header.h), and whether all of its pixels are there. A
// decoder would make up the pixels of a file cut short; these checks refuse
// it instead.
namespace drawing {

// The largest side of an image the game takes: a header alone can claim
// gigabytes of pixels.
inline constexpr int kLargestImageSide = 8192;

// The largest file an image the game takes can be: an 8192 x 8192 image of
// 32 bits, run-length coded at worst (a packet byte before every pixel), after
// the header, the longest id field and colour map, and before the
// extension area and footer a TGA 2.0 file may end with.
inline constexpr std::uint64_t kLargestImageFile =
    kTgaHeaderBytes + 255 + 65535 * 4 +
    std::uint64_t{kLargestImageSide} * kLargestImageSide * (1 + 4) + 495 + 26;

// True when every one of the width x height pixels is in the bytes: the
// uncompressed data runs to its end, or the run-length packets cover them all.
bool tgaPixelsComplete(const unsigned char* bytes, std::size_t size, const TgaLayout& layout);

}  // namespace drawing
