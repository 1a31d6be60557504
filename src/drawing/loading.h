#pragma once

#include "drawing/handles.h"

// Data files, read with plain (non-premultiplied) alpha, the way the game's
// blender mixes them. Each gives null when the file cannot be read as what it
// must be, so that the caller reports it as it reports a missing one.
namespace drawing {

// Larger images are refused: a header alone can claim gigabytes of pixels.
inline constexpr int kLargestImageSide = 8192;

// An image no wider or higher than kLargestImageSide. A TGA file's header is
// read first, so that an oversized one is refused before anything is allocated.
BitmapPtr loadImage(const char* file);

// A font that measures a line of text as more than 0 wide and has a line
// height: a file cut short may load and still draw nothing.
FontPtr loadFont(const char* file, int size);

// Only a regular file, or a link to one, is a data file: opening a named pipe
// or a device would wait for a writer that never comes.
bool isRegularFile(const char* file);

}  // namespace drawing
