#pragma once

#include <cstdint>

#include "drawing/handles.h"
#include "drawing/tga_file.h"

// Data files, read with plain (non-premultiplied) alpha, the way the game's
// blender mixes them. Each gives null when the file cannot be read as what it
// must be, so that the caller reports it as it reports a missing one.
namespace drawing {

// The largest font file taken. Ours is 30 KB and the largest fonts in common
// use (whole CJK families) stay under 30 MB; a larger file is a mistake, and
// refusing it keeps the font reader from walking gigabytes.
inline constexpr std::uint64_t kLargestFontFile = std::uint64_t{64} << 20;

// An image no wider or higher than kLargestImageSide, in a file no larger
// than kLargestImageFile. A TGA file's header and pixel data are checked on
// its bytes, so that an oversized one is refused before its pixels are
// allocated and one cut short is refused rather than completed.
BitmapPtr loadImage(const char* file);

// A font that measures a line of text as more than 0 wide and has a line
// height: a file cut short may load and still draw nothing.
FontPtr loadFont(const char* file, int size);

// Only a regular file, or a link to one, no larger than `largest` bytes is a
// data file: opening a named pipe or a device would wait for a writer that
// never comes, and a huge file would be read for minutes.
bool isDataFile(const char* file, std::uint64_t largest);

}  // namespace drawing
