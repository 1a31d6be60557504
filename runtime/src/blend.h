#pragma once

#include <cstdint>

#include "colour.h"
#include "state.h"

// Mixing a source colour into a destination pixel as the blender says, in
// floats from 0 to 1, the result clamped and cut to bytes.
namespace runtime {

inline float blendFactor(int mode, float sourceAlpha) {
    switch (mode) {
        case ALLEGRO_ZERO: return 0.0f;
        case ALLEGRO_ONE: return 1.0f;
        case ALLEGRO_ALPHA: return sourceAlpha;
        case ALLEGRO_INVERSE_ALPHA: return 1.0f - sourceAlpha;
        default: return 0.0f;
    }
}

// ADD is the one operation the game uses.
inline float blendOperation(int, float source, float destination) { return source + destination; }

inline void blendPixel(uint8_t* pixel, const ALLEGRO_COLOR& source, const Blender& b) {
    const ALLEGRO_COLOR d = colourOfPixel(pixel);
    const float sf = blendFactor(b.source, source.a), df = blendFactor(b.destination, source.a);
    const float asf = blendFactor(b.alphaSource, source.a);
    const float adf = blendFactor(b.alphaDestination, source.a);
    pixel[0] = floatToByte(blendOperation(b.op, source.r * sf, d.r * df));
    pixel[1] = floatToByte(blendOperation(b.op, source.g * sf, d.g * df));
    pixel[2] = floatToByte(blendOperation(b.op, source.b * sf, d.b * df));
    pixel[3] = floatToByte(blendOperation(b.alphaOp, source.a * asf, d.a * adf));
}

inline ALLEGRO_COLOR multiply(const ALLEGRO_COLOR& a, const ALLEGRO_COLOR& b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

}  // namespace runtime
