#pragma once

#include <cstdint>
#include <vector>

#include <allegro5/allegro.h>

#include "blend.h"
#include "state.h"
#include "vectors.h"

namespace runtime {

// What mixing a run of texels into as many pixels did.
struct MixOutcome {
    bool changed = false;        // some byte of the pixels
    bool colourChanged = false;  // some R, G or B byte
    // Every texel was opaque and every alpha byte came out as this; -1 otherwise.
    int sharedAlpha = -1;
};

// How the texels of a picture under a grey tint mix into pixels with a
// blender, worked out by the float blend itself (blendPixel) for every pair
// of texel and pixel bytes, then done sixteen bytes at a time.
//
// Under a white tint of alpha a, with the blender that lays translucent
// things (source times alpha plus destination times one minus alpha), the
// float blend of an opaque texel's byte s over a pixel's byte d gives
// (s * a + d * (255 - a)) / 255 cut to a whole number, or one less where that
// quotient is whole and the floats land just under it; the alpha byte the
// same with a in place of s. The pairs that land under are found, pair by
// pair. Any other tint or blender, or any other difference, and each byte is
// looked up in a table of the float blend instead. Translucent texels go
// through the float blend. Either way the bytes are the float blend's, exactly.
class OpaqueMix {
public:
    OpaqueMix(const ALLEGRO_COLOR& tint, const Blender& blender);

    bool madeFor(const ALLEGRO_COLOR& tint, const Blender& blender) const;
    // False when the bytes come from the table.
    bool byArithmetic() const { return byArithmetic_; }

    // Mixes `count` texels into as many pixels.
    MixOutcome mix(const uint8_t* from, uint8_t* to, int count) const;
    // The same where the pixels' colour is known to come out as it is: the
    // alpha bytes only, for the opaque texels.
    MixOutcome mixAlpha(const uint8_t* from, uint8_t* to, int count) const;
    // The alpha byte an opaque texel leaves over one of `alpha`.
    uint8_t alphaOver(int alpha) const { return alpha_[alpha]; }

private:
    bool arithmeticGives(const std::vector<uint8_t>& table);
    void mixPixel(const uint8_t* from, uint8_t* to) const;
    vectors::Bytes mixByFloats(vectors::Bytes source, vectors::Bytes destination) const;
    template <bool kDiagonal, bool kListing, bool kFloats>
    class FourMixer;
    class FourAlphaMixer;
    template <typename MixFour>
    MixOutcome mixRun(const uint8_t* from, uint8_t* to, int count, const MixFour& mixFour) const;
    MixOutcome mixByTable(const uint8_t* from, uint8_t* to, int count, bool alphaOnly) const;

    ALLEGRO_COLOR tintColour_;
    Four tint_;
    Blender blender_;
    BlendRule rule_;
    bool byArithmetic_ = false;
    uint16_t alphaByte_ = 0;  // a
    // The pairs of texel and pixel bytes for which the blend gives one less
    // than the sum. Pairs of equal bytes are kept in a set of 256 bits
    // (byte s / 8, bit s % 8); a few other
    // pairs are listed and compared sixteen bytes at a time; when there are
    // more, four pixels with another whole sum go through the float blend.
    struct Under {
        uint8_t source, destination;
    };
    static constexpr size_t kListed = 4;
    uint8_t diagonalUnder_[32] = {};
    bool anyDiagonalUnder_ = false;
    std::vector<Under> colourListed_, alphaListed_;
    bool wholeByFloats_ = false;
    // What the mixes by arithmetic take at every four, made ready once rather
    // than at every run of a span.
    struct Ready {
        vectors::Words a{}, inverse{}, tintSquared{};
        vectors::Bytes tintAlpha{};
        vectors::Bytes diagonal[2] = {};
        int listed = 0;  // colour pairs, then alpha pairs
        vectors::Bytes source[kListed] = {}, destination[kListed] = {}, lanes[kListed] = {};
        int alphaListed = 0;
        vectors::Bytes alphaDestination[kListed] = {};
    };
    void makeReady();
    Ready ready_;
    std::vector<uint8_t> table_;  // [s * 256 + d], only when not by arithmetic
    uint8_t alpha_[256] = {};     // the alpha byte an opaque texel leaves over alpha d
};

// The mix for this tint and blender, kept from one call to the next: the court
// is laid at every tick under the few alphas that the ticks' lengths give.
const OpaqueMix& opaqueMixFor(const ALLEGRO_COLOR& tint, const Blender& blender);

}  // namespace runtime
