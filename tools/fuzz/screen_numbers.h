#pragma once

#include <cstdint>
#include <optional>

#include "render/scenery.h"

// What the fuzzer's invariants read of the screen's side beside the world,
// which they read from copies of the Game itself: the fade rate, how the
// drawing state stands between two ticks and, when asked, the frame.
struct ScreenNumbers {
    int fadeRate;
    bool opaqueWhiteTint;
    bool targetIsFrameCanvas;
    bool gameBlender;  // add, source alpha, inverse source alpha
    std::optional<std::uint64_t> canvas;  // the frame canvas's checksum, when taken
};

ScreenNumbers readScreen(const Scenery& scenery);

// A checksum of the frame canvas's pixels: a tick that paints nothing leaves
// it as it was.
std::uint64_t frameCanvasChecksum();
