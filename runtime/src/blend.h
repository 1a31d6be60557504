#pragma once

#include <cstdint>
#include <cstring>

#include "colour.h"
#include "state.h"
#include "vectors.h"

// Mixing source colours into destination pixels as the blender says, in
// floats from 0 to 1, the results clamped and cut to bytes. Four pixels go
// side by side, each channel in a vector of its own (the R of all four in
// one, and so on), through the same float operations one pixel would take.
namespace runtime {

inline constexpr uint32_t kAlphaBits = 0xFF000000u;  // of a pixel's word

// Four pixels' channels, from 0 to 1.
struct Four {
    vectors::Floats r, g, b, a;
};

inline Four everyLane(const ALLEGRO_COLOR& colour) {
    using vectors::Floats;
    return {Floats{} + colour.r, Floats{} + colour.g, Floats{} + colour.b, Floats{} + colour.a};
}

// A blender made ready for many pixels. ADD is the one operation the game uses.
struct BlendRule {
    int source, destination, alphaSource, alphaDestination;
    // Source times its alpha plus destination times one minus it, for the
    // colour and the alpha alike: how the game lays every translucent thing.
    bool translucent = false;
    // Every mix comes out from 0 to a hair over 1, where cutting value * 255
    // to a whole number gives what clamping first would: colours from 0 to 1
    // under factors that add up to at most 1.
    bool withinOne = false;

    explicit BlendRule(const Blender& b)
        : source(b.source), destination(b.destination), alphaSource(b.alphaSource),
          alphaDestination(b.alphaDestination),
          translucent(b.source == ALLEGRO_ALPHA && b.destination == ALLEGRO_INVERSE_ALPHA &&
                      b.alphaSource == ALLEGRO_ALPHA && b.alphaDestination == ALLEGRO_INVERSE_ALPHA) {}

    // For sources of texels (0 to 1) times `tint`, or of `tint` itself.
    BlendRule(const Blender& b, const ALLEGRO_COLOR& tint) : BlendRule(b) {
        const auto unit = [](float v) { return v >= 0.0f && v <= 1.0f; };
        // With a source alpha from 0 to 1, ZERO is 0, ONE 1, ALPHA a and
        // INVERSE_ALPHA 1 - a (which rounds to at most a hair over it).
        const auto atMostOne = [](int from, int to) {
            return from == ALLEGRO_ZERO || to == ALLEGRO_ZERO ||
                   (from == ALLEGRO_ALPHA && to == ALLEGRO_INVERSE_ALPHA) ||
                   (from == ALLEGRO_INVERSE_ALPHA && to == ALLEGRO_ALPHA);
        };
        withinOne = unit(tint.r) && unit(tint.g) && unit(tint.b) && unit(tint.a) &&
                    atMostOne(source, destination) && atMostOne(alphaSource, alphaDestination);
    }
};

// A blend factor for the source alpha in each lane.
inline vectors::Floats factorOf(int mode, vectors::Floats alpha) {
    const vectors::Floats whole = vectors::Floats{} + 1.0f;
    switch (mode) {
        case ALLEGRO_ONE: return whole;
        case ALLEGRO_ALPHA: return alpha;
        case ALLEGRO_INVERSE_ALPHA: return whole - alpha;
        default: return vectors::Floats{};  // ALLEGRO_ZERO
    }
}

// Four pixels' bytes, one 32-bit word each (R in the low byte, as they lie in
// memory), as colourOfPixel gives them: i / 255 each.
inline Four floatsOfFour(vectors::Uints words) {
    const auto channel = [words](int shift) {
        return __builtin_convertvector(vectors::as<vectors::Ints>((words >> shift) & 0xFF), vectors::Floats) /
               255.0f;
    };
    return {channel(0), channel(8), channel(16), channel(24)};
}

// floatToByte in each lane: at or below 0 (and NaN) 0, at or above 1 255,
// otherwise value * 255 cut towards zero. Values known to lie from 0 to a
// hair over 1 need no clamp.
template <bool kClamp>
vectors::Uints bytesOf(vectors::Floats value) {
    using vectors::as;
    using vectors::Ints;
    if (kClamp) {
        const vectors::Floats zero{}, whole = zero + 1.0f;
        value = as<vectors::Floats>(as<Ints>(value) & as<Ints>(value > zero));
        const Ints full = as<Ints>(value >= whole);
        value = as<vectors::Floats>((as<Ints>(value) & ~full) | (as<Ints>(whole) & full));
    }
    return as<vectors::Uints>(__builtin_convertvector(value * 255.0f, Ints));
}

template <bool kClamp>
vectors::Uints wordsOfFour(const Four& f) {
    return bytesOf<kClamp>(f.r) | bytesOf<kClamp>(f.g) << 8 | bytesOf<kClamp>(f.b) << 16 |
           bytesOf<kClamp>(f.a) << 24;
}

// Four texels' colours times the tint, as multiply(colourOfPixel(texel), tint).
inline Four tinted(vectors::Uints texels, const Four& tint) {
    const Four t = floatsOfFour(texels);
    return {t.r * tint.r, t.g * tint.g, t.b * tint.b, t.a * tint.a};
}

// Four source colours mixed into four pixels by any rule, its factors looked
// up for each four.
inline vectors::Uints blendFourByRule(const Four& source, vectors::Uints pixels, const BlendRule& rule) {
    const Four d = floatsOfFour(pixels);
    const vectors::Floats sf = factorOf(rule.source, source.a), df = factorOf(rule.destination, source.a);
    const vectors::Floats asf = factorOf(rule.alphaSource, source.a);
    const vectors::Floats adf = factorOf(rule.alphaDestination, source.a);
    const Four mixed = {source.r * sf + d.r * df, source.g * sf + d.g * df, source.b * sf + d.b * df,
                        source.a * asf + d.a * adf};
    return rule.withinOne ? wordsOfFour<false>(mixed) : wordsOfFour<true>(mixed);
}

// The same operations for the translucent rule within one, its factors known:
// small enough to go inline into the loops over pixels.
inline vectors::Uints blendFourTranslucent(const Four& source, vectors::Uints pixels) {
    const Four d = floatsOfFour(pixels);
    const vectors::Floats inverse = (vectors::Floats{} + 1.0f) - source.a;
    const Four mixed = {source.r * source.a + d.r * inverse, source.g * source.a + d.g * inverse,
                        source.b * source.a + d.b * inverse, source.a * source.a + d.a * inverse};
    return wordsOfFour<false>(mixed);
}

// Four source colours mixed into four pixels.
inline __attribute__((always_inline)) vectors::Uints blendFour(const Four& source, vectors::Uints pixels,
                                                               const BlendRule& rule) {
    if (rule.translucent && rule.withinOne) return blendFourTranslucent(source, pixels);
    return blendFourByRule(source, pixels, rule);
}

inline uint32_t wordOf(const uint8_t* pixel) {
    uint32_t word;
    std::memcpy(&word, pixel, sizeof word);
    return word;
}

inline void storeWord(uint8_t* pixel, uint32_t word) { std::memcpy(pixel, &word, sizeof word); }

// One texel under a tint mixed into one pixel.
inline void blendTexel(uint8_t* pixel, const uint8_t* texel, const Four& tint, const BlendRule& rule) {
    const vectors::Uints texels = vectors::Uints{} + wordOf(texel), pixels = vectors::Uints{} + wordOf(pixel);
    storeWord(pixel, blendFour(tinted(texels, tint), pixels, rule)[0]);
}

// One pixel: the source colour mixed into its bytes.
inline void blendPixel(uint8_t* pixel, const ALLEGRO_COLOR& source, const BlendRule& rule) {
    storeWord(pixel, blendFour(everyLane(source), vectors::Uints{} + wordOf(pixel), rule)[0]);
}

inline void blendPixel(uint8_t* pixel, const ALLEGRO_COLOR& source, const Blender& b) {
    blendPixel(pixel, source, BlendRule(b));
}

inline ALLEGRO_COLOR multiply(const ALLEGRO_COLOR& a, const ALLEGRO_COLOR& b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

// Whether a texel whose alpha byte is 0 leaves every pixel exactly as it is
// under this blender and tint, so that drawing it can be left out: the source
// counts for nothing, the destination wholly, and each byte's float gives the
// byte back. The same holds for every texel under a tint of alpha 0.
bool clearTexelsLeavePixels(const Blender& blender, const ALLEGRO_COLOR& tint);

// A drawing under this tint and blender changes no pixel: the tint's alpha is 0.
inline bool drawsNothing(const Blender& blender, const ALLEGRO_COLOR& tint) {
    return tint.a == 0.0f && clearTexelsLeavePixels(blender, tint);
}

}  // namespace runtime
