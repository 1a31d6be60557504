#include "opaque_mix.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "blend.h"
#include "colour.h"
#include "vectors.h"

namespace runtime {
namespace {

using namespace vectors;

const int kLevels = 256;
const uint16_t kOpaque = 255;

// (x + 1 + x / 256) / 256 is x / 255 cut to a whole number for every x up to
// 255 * 255, in sixteen-bit words; the same code serves one word and a vector.
template <typename Word>
Word quotientBy255(Word x) {
    return static_cast<Word>((x + 1 + (x >> 8)) >> 8);
}

// The sum the blend comes to, before the cut: texel byte s (or the tint's
// alpha, for the alpha byte) over pixel byte d.
uint16_t sumOf(int s, int d, int a) { return static_cast<uint16_t>(s * a + d * (kOpaque - a)); }

// Four copies of one pixel, to be tallied as sixteen bytes.
Bytes fourOf(const uint8_t* pixel) {
    Bytes four;
    for (int i = 0; i < kBytes; ++i) four[i] = pixel[i % 4];
    return four;
}

// What a run of mixes did, sixteen bytes at a time.
class Tally {
public:
    void add(Bytes before, Bytes after, bool opaque) {
        changes_ |= before ^ after;
        lowest_ &= after;
        highest_ |= after;
        opaque_ = opaque_ && opaque;
    }

    MixOutcome outcome() const {
        MixOutcome outcome;
        outcome.changed = any(changes_);
        outcome.colourChanged = any(changes_ & colourLanes());
        // The alpha bytes were all one value when each lane held one value
        // throughout and the four lanes held the same.
        const uint8_t alpha = lowest_[3];
        if (opaque_ && !any((lowest_ ^ highest_) & alphaLanes()) && !any((lowest_ ^ everyByte(alpha)) & alphaLanes())) {
            outcome.sharedAlpha = alpha;
        }
        return outcome;
    }

private:
    Bytes changes_{}, lowest_ = everyByte(0xFF), highest_{};
    bool opaque_ = true;
};

}  // namespace

OpaqueMix::OpaqueMix(const ALLEGRO_COLOR& tint, const Blender& blender)
    : tintColour_(tint), tint_(everyLane(tint)), blender_(blender), rule_(blender, tint) {
    std::vector<uint8_t> table(kLevels * kLevels);
    for (int s = 0; s < kLevels; ++s) {
        for (int d = 0; d < kLevels; ++d) {
            const uint8_t texel[4] = {uint8_t(s), uint8_t(s), uint8_t(s), uint8_t(kOpaque)};
            uint8_t pixel[4] = {uint8_t(d), uint8_t(d), uint8_t(d), uint8_t(d)};
            blendTexel(pixel, texel, tint_, rule_);
            table[s * kLevels + d] = pixel[0];
            if (s == kOpaque) alpha_[d] = pixel[3];
        }
    }
    byArithmetic_ = arithmeticGives(table);
    if (byArithmetic_) {
        makeReady();
    } else {
        table_ = std::move(table);
    }
}

void OpaqueMix::makeReady() {
    ready_.a = everyWord(alphaByte_);
    ready_.inverse = everyWord(kOpaque - alphaByte_);
    ready_.tintSquared = everyWord(alphaByte_ * alphaByte_);
    ready_.tintAlpha = alphaLanes() & everyByte(static_cast<uint8_t>(alphaByte_));
    for (int half = 0; half < 2; ++half) ready_.diagonal[half] = load(diagonalUnder_ + half * kBytes);
    // One less in the lanes of each pair: an opaque texel's alpha byte is 255.
    const auto list = [this](uint8_t source, uint8_t destination, Bytes lanes) {
        ready_.source[ready_.listed] = everyByte(source);
        ready_.destination[ready_.listed] = everyByte(destination);
        ready_.lanes[ready_.listed] = lanes & everyByte(1);
        ++ready_.listed;
    };
    for (const Under& u : colourListed_) list(u.source, u.destination, colourLanes());
    for (const Under& u : alphaListed_) list(kOpaque, u.destination, alphaLanes());
    for (const Under& u : alphaListed_) ready_.alphaDestination[ready_.alphaListed++] = everyByte(u.destination);
}

// Whether the sums, less one where the blend lands under, give every byte of
// the table and of the alpha bytes; finds the pairs that land under.
bool OpaqueMix::arithmeticGives(const std::vector<uint8_t>& table) {
    const float scaled = tintColour_.a * 255.0f;
    if (!(scaled >= 0.0f && scaled <= 255.0f)) return false;
    alphaByte_ = static_cast<uint16_t>(std::lround(scaled));
    const int a = alphaByte_;
    std::vector<Under> colourUnder, alphaUnder;
    for (int s = 0; s < kLevels; ++s) {
        for (int d = 0; d < kLevels; ++d) {
            const uint16_t sum = sumOf(s, d, a), quotient = quotientBy255(sum);
            const int blended = table[s * kLevels + d];
            if (blended == quotient) continue;
            if (blended + 1 != quotient || quotient * kOpaque != sum) return false;
            colourUnder.push_back({uint8_t(s), uint8_t(d)});
        }
    }
    for (int d = 0; d < kLevels; ++d) {
        const uint16_t sum = sumOf(a, d, a), quotient = quotientBy255(sum);
        if (alpha_[d] == quotient) continue;
        if (alpha_[d] + 1 != quotient || quotient * kOpaque != sum) return false;
        alphaUnder.push_back({uint8_t(kOpaque), uint8_t(d)});
    }
    // Where texel and pixel bytes are equal (a pixel the court has settled
    // on) the sum is whole whatever the alpha: those pairs are kept in a set,
    // where sixteen bytes can be looked up at once.
    std::vector<Under> offDiagonal;
    for (const Under& u : colourUnder) {
        if (vectors::kLookUpAtOnce && u.source == u.destination) {
            diagonalUnder_[u.source / 8] |= uint8_t(1 << (u.source % 8));
            anyDiagonalUnder_ = true;
        } else {
            offDiagonal.push_back(u);
        }
    }
    if (offDiagonal.size() + alphaUnder.size() <= kListed) {
        colourListed_ = offDiagonal;
        alphaListed_ = alphaUnder;
    } else {
        wholeByFloats_ = true;
    }
    return true;
}

bool OpaqueMix::madeFor(const ALLEGRO_COLOR& t, const Blender& b) const {
    return t.r == tintColour_.r && t.g == tintColour_.g && t.b == tintColour_.b && t.a == tintColour_.a &&
           b.op == blender_.op &&
           b.source == blender_.source && b.destination == blender_.destination &&
           b.alphaOp == blender_.alphaOp && b.alphaSource == blender_.alphaSource &&
           b.alphaDestination == blender_.alphaDestination;
}

void OpaqueMix::mixPixel(const uint8_t* from, uint8_t* to) const {
    blendTexel(to, from, tint_, rule_);
}

// Four texels over four pixels by the float blend itself.
Bytes OpaqueMix::mixByFloats(Bytes source, Bytes destination) const {
    return as<Bytes>(blendFour(tinted(as<Uints>(source), tint_), as<Uints>(destination), rule_));
}

// Four opaque texels over four pixels at a time, with what stays the same
// from one four to the next made ready once. Each kind of mix is made apart,
// so that what it does not need costs nothing: kDiagonal, pairs of equal
// bytes land under; kListing, a few other pairs do, listed; kFloats, more
// do, and four pixels with a whole sum go through the float blend.
template <bool kDiagonal, bool kListing, bool kFloats>
class OpaqueMix::FourMixer {
public:
    explicit FourMixer(const OpaqueMix& mix) : mix_(mix), ready_(mix.ready_) {}

    Bytes operator()(Bytes s, Bytes d) const {
        const Bytes source = (s & colourLanes()) | ready_.tintAlpha;
        const Words evenSum = evenBytes(source) * ready_.a + evenBytes(d) * ready_.inverse;
        const Words oddSum = oddBytes(source) * ready_.a + oddBytes(d) * ready_.inverse;
        const Words even = quotientBy255(evenSum), odd = quotientBy255(oddSum);
        Bytes out = fromEvenAndOdd(even, odd);
        const Bytes one = everyByte(1);
        if (kDiagonal) {
            const Bytes settled = equal(s, d) & colourLanes();
            if (any(settled)) out -= inSet(ready_.diagonal, s) & settled & one;
        }
        if (kListing) {
            for (int i = 0; i < ready_.listed; ++i) {
                out -= equal(s, ready_.source[i]) & equal(d, ready_.destination[i]) & ready_.lanes[i];
            }
        }
        if (kFloats) {
            const Words evenWhole = as<Words>(even * kOpaque == evenSum) & 0xFF;
            const Words oddWhole = as<Words>(odd * kOpaque == oddSum) & 0xFF;
            Bytes whole = fromEvenAndOdd(evenWhole, oddWhole);
            if (kDiagonal) whole &= ~(equal(s, d) & colourLanes());  // settled already
            if (any(whole)) return mix_.mixByFloats(s, d);
        }
        return out;
    }

private:
    const OpaqueMix& mix_;
    const Ready& ready_;
};

// The alpha bytes only, of four opaque texels over four pixels at a time.
class OpaqueMix::FourAlphaMixer {
public:
    explicit FourAlphaMixer(const OpaqueMix& mix) : mix_(mix), ready_(mix.ready_) {}

    Bytes operator()(Bytes s, Bytes d) const {
        const Words kept = as<Words>(colourLanes());  // each pixel's words: G and R, then A and B
        // The odd words' high bytes are the alpha bytes; the even words'
        // sums are of G bytes and go unused.
        const Words sum = oddBytes(d) * ready_.inverse + ready_.tintSquared;
        const Words alpha = quotientBy255(sum);
        Bytes out = as<Bytes>((as<Words>(d) & kept) | ((alpha << 8) & ~kept));
        for (int i = 0; i < ready_.alphaListed; ++i) {
            out -= equal(d, ready_.alphaDestination[i]) & alphaLanes() & everyByte(1);
        }
        if (mix_.wholeByFloats_) {
            const Bytes whole = fromEvenAndOdd(Words{}, as<Words>(alpha * kOpaque == sum) & 0xFF) & alphaLanes();
            if (any(whole)) return mix_.mixByFloats(s, d);
        }
        return out;
    }

private:
    const OpaqueMix& mix_;
    const Ready& ready_;
};

// Sixteen bytes at a time where all four texels are opaque; translucent ones,
// and the few pixels left at the end, through the float blend.
template <typename MixFour>
MixOutcome OpaqueMix::mixRun(const uint8_t* from, uint8_t* to, int count, const MixFour& mixFour) const {
    Tally tally;
    int i = 0;
    for (; i + kPixels <= count; i += kPixels, from += kBytes, to += kBytes) {
        const Bytes s = load(from), d = load(to);
        const bool opaque = !any(~(s | colourLanes()));
        const Bytes out = opaque ? mixFour(s, d) : mixByFloats(s, d);
        store(to, out);
        tally.add(d, out, opaque);
    }
    for (; i < count; ++i, from += 4, to += 4) {
        const Bytes before = fourOf(to);
        mixPixel(from, to);
        tally.add(before, fourOf(to), from[3] == kOpaque);
    }
    return tally.outcome();
}

MixOutcome OpaqueMix::mix(const uint8_t* from, uint8_t* to, int count) const {
    if (!byArithmetic_) return mixByTable(from, to, count, false);
    const bool listing = !colourListed_.empty() || !alphaListed_.empty();
    if (anyDiagonalUnder_) {
        if (wholeByFloats_) return mixRun(from, to, count, FourMixer<true, false, true>(*this));
        if (listing) return mixRun(from, to, count, FourMixer<true, true, false>(*this));
        return mixRun(from, to, count, FourMixer<true, false, false>(*this));
    }
    if (wholeByFloats_) return mixRun(from, to, count, FourMixer<false, false, true>(*this));
    if (listing) return mixRun(from, to, count, FourMixer<false, true, false>(*this));
    return mixRun(from, to, count, FourMixer<false, false, false>(*this));
}

MixOutcome OpaqueMix::mixAlpha(const uint8_t* from, uint8_t* to, int count) const {
    if (!byArithmetic_) return mixByTable(from, to, count, true);
    return mixRun(from, to, count, FourAlphaMixer(*this));
}

MixOutcome OpaqueMix::mixByTable(const uint8_t* from, uint8_t* to, int count, bool alphaOnly) const {
    Tally tally;
    for (int i = 0; i < count; ++i, from += 4, to += 4) {
        const Bytes before = fourOf(to);
        if (from[3] != kOpaque) {
            mixPixel(from, to);
        } else {
            if (!alphaOnly) {
                for (int c = 0; c < 3; ++c) to[c] = table_[from[c] * kLevels + to[c]];
            }
            to[3] = alpha_[to[3]];
        }
        tally.add(before, fourOf(to), from[3] == kOpaque);
    }
    return tally.outcome();
}

const OpaqueMix& opaqueMixFor(const ALLEGRO_COLOR& tint, const Blender& blender) {
    // A tick's length jitters by a fraction of a millisecond, and the court's
    // alpha with it, over a dozen values or so; a few dozen mixes are kept.
    const size_t kKept = 32;
    std::vector<std::unique_ptr<OpaqueMix>>& kept = state().mixes.kept;
    for (const auto& mix : kept) {
        if (mix->madeFor(tint, blender)) return *mix;
    }
    if (kept.size() >= kKept) kept.clear();
    kept.push_back(std::make_unique<OpaqueMix>(tint, blender));
    return *kept.back();
}

}  // namespace runtime
