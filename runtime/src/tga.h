#pragma once

#include <cstddef>
#include <cstdint>

#include <allegro5/allegro.h>

namespace runtime {

// A TGA image, true colour at 24 or 32 bits, plain or run-length, with its
// origin at the top or the bottom. Null for anything else, for a file cut
// short, or for a header claiming more pixels than the bytes could hold.
ALLEGRO_BITMAP* decodeTga(const uint8_t* bytes, size_t size);

// The bitmap as an uncompressed 32-bit TGA, top row first.
bool writeTga(const char* filename, ALLEGRO_BITMAP* bitmap);

}  // namespace runtime
