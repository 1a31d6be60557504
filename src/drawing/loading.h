#pragma once

#include "drawing/handles.h"

// Data files, read with plain (non-premultiplied) alpha, the way the game's
// blender mixes them. Null when the file cannot be read.
namespace drawing {

BitmapPtr loadImage(const char* file);
FontPtr loadFont(const char* file, int size);

}  // namespace drawing
