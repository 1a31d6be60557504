#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <allegro5/allegro.h>

#include "settled_spans.h"

// A bitmap: width x height pixels of bytes R, G, B, A, row after row, the same
// layout as a browser's image data.
struct ALLEGRO_BITMAP {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
    ALLEGRO_LOCKED_REGION region{};
    bool locked = false;
    bool lockedForWriting = false;
    // Renewed by every write into the pixels, so that what was worked out from
    // them can tell when it no longer holds. No two bitmaps share one.
    uint64_t version = 0;
    // Only on a bitmap an opaque picture is laid over, again and again.
    std::unique_ptr<runtime::SettledSpans> settled;

    uint8_t* row(int y) { return pixels.data() + static_cast<size_t>(y) * width * 4; }
    const uint8_t* row(int y) const { return pixels.data() + static_cast<size_t>(y) * width * 4; }
};

namespace runtime {

// A new bitmap of width x height transparent black pixels; null when a side
// is not above 0 or the pixels cannot be had.
ALLEGRO_BITMAP* newBitmap(int width, int height);

// Every read or write of a bitmap's pixels settles them first: what a laying
// left owing (SettledSpans) is written out, in [left, right) x [top, bottom)
// or all of them.
void settle(ALLEGRO_BITMAP* bitmap, int left, int top, int right, int bottom);
void settleAll(ALLEGRO_BITMAP* bitmap);

// Every write into a bitmap's pixels says so through one of these, after it
// wrote: [left, right) x [top, bottom), or all of them.
void markDrawn(ALLEGRO_BITMAP* bitmap, int left, int top, int right, int bottom);
void markAllDrawn(ALLEGRO_BITMAP* bitmap);
// A laying of a picture changed the pixels; it keeps the settled spans'
// account itself.
void markLaidOver(ALLEGRO_BITMAP* bitmap);

}  // namespace runtime
