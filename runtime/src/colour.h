#pragma once

#include <cstdint>

#include <allegro5/allegro.h>

namespace runtime {

struct ByteFloats {
    float value[256];
};

constexpr ByteFloats makeByteFloats() {
    ByteFloats table{};
    for (int i = 0; i < 256; ++i) table.value[i] = static_cast<float>(i) / 255.0f;
    return table;
}

// A byte's value as a colour channel, i / 255.
inline constexpr ByteFloats kByteToFloat = makeByteFloats();

// A channel from 0 to 1 as a byte, cut towards zero as the library stores
// colours; values out of range are clamped first.
inline uint8_t floatToByte(float value) {
    if (!(value > 0.0f)) return 0;
    if (value >= 1.0f) return 255;
    return static_cast<uint8_t>(value * 255.0f);
}

inline ALLEGRO_COLOR colourOfPixel(const uint8_t* pixel) {
    return {kByteToFloat.value[pixel[0]], kByteToFloat.value[pixel[1]],
            kByteToFloat.value[pixel[2]], kByteToFloat.value[pixel[3]]};
}

inline void storeColour(uint8_t* pixel, const ALLEGRO_COLOR& colour) {
    pixel[0] = floatToByte(colour.r);
    pixel[1] = floatToByte(colour.g);
    pixel[2] = floatToByte(colour.b);
    pixel[3] = floatToByte(colour.a);
}

}  // namespace runtime
