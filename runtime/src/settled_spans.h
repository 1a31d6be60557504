#pragma once

#include <cstdint>
#include <vector>

#include <allegro5/allegro.h>

#include "opaque_mix.h"
#include "state.h"

namespace runtime {

// What laying one opaque picture over a bitmap again and again has shown,
// span by span of the bitmap's rows. The court, laid translucently over the
// frame at every tick, soon leaves whatever stays still exactly as it is:
// such spans need no work until something is drawn into them. And since a
// tick's length, and so the court's alpha, jitters from tick to tick, what is
// remembered for the colour is kept for each alpha apart: a span whose colour
// an alpha has left as it is only needs its alpha bytes mixed under that
// alpha again, and where those are all one value, only that value, which is
// kept here and owed to the pixels until something reads or writes them
// (settle in bitmap.h pays it).
//
// Kept on the target bitmap. Every write into the bitmap forgets the spans it
// touches (markDrawn); laying another picture, or the same one changed or
// moved, or under another tint colour or blender, forgets every span.
class SettledSpans {
public:
    static constexpr int kSpanPixels = 32;

    // What is laid: the picture (by its version, which every write into it
    // renews), where its top left texel lands, the columns it covers, under
    // what colour and blender.
    struct Laying {
        uint64_t picture = 0;
        int x = 0, y = 0;
        int left = 0, right = 0;
        float red = 0.0f, green = 0.0f, blue = 0.0f;
        Blender blender;
    };

    // What is known of one span; all of it forgotten when it is drawn into.
    struct Span {
        // Bit k: the colour came out as it was, the last time the k-th alpha
        // of the laying was laid over the span.
        uint64_t colourKeptUnder = 0;
        // The number of the pass that last left the span wholly as it was.
        uint32_t unchangedIn = 0;
        // The one value of the span's alpha bytes, over opaque texels; -1
        // when not known to be one.
        int16_t sharedAlpha = -1;
        // The pixels' alpha bytes are not yet sharedAlpha.
        bool alphaOwed = false;
    };

    // Over the pixels of a bitmap, width x height, R, G, B, A bytes row after row.
    SettledSpans(uint8_t* pixels, int width, int height);

    // Starts laying the picture under the tint alpha `alpha`.
    void begin(const Laying& laying, float alpha);

    Span* row(int y) { return spans_.data() + static_cast<size_t>(y) * spansPerRow_; }

    // The k-th span of row y is to be read or written: what alpha it owes
    // is written out.
    void pay(Span& span, int y, int k) {
        if (span.alphaOwed) payOwed(span, y, k);
    }
    // The same for every span touching [left, right) x [top, bottom).
    void pay(int left, int top, int right, int bottom);

    // Since it was last left wholly as it is by this laying under this alpha,
    // nothing has been drawn into the span.
    bool unchanged(const Span& span) const { return span.unchangedIn == pass_; }
    // The same of every span of row y the laying covers: most rows of a frame
    // are passed over at once, without going through their spans.
    bool rowUnchanged(int y) const { return rowUnchangedIn_[static_cast<size_t>(y)] == pass_; }
    void recordRowUnchanged(int y) { rowUnchangedIn_[static_cast<size_t>(y)] = pass_; }
    bool colourKept(const Span& span) const { return (span.colourKeptUnder & alphaBit_) != 0; }
    // What the laying of this pass did to the span.
    void record(Span& span, const MixOutcome& outcome) const {
        if (!outcome.changed) span.unchangedIn = pass_;
        span.colourKeptUnder = outcome.colourChanged ? 0 : span.colourKeptUnder | alphaBit_;
        span.sharedAlpha = static_cast<int16_t>(outcome.sharedAlpha);
    }
    // The span's alpha bytes, all one value, become `alpha`: owed, not written.
    void owe(Span& span, int alpha) {
        if (!span.alphaOwed) ++owed_;
        span.alphaOwed = true;
        span.sharedAlpha = static_cast<int16_t>(alpha);
        span.colourKeptUnder |= alphaBit_;
    }
    bool owes() const { return owed_ > 0; }

    // Something was drawn into [left, right) x [top, bottom), or into all
    // of it: what was known, and owed, there is dropped (the drawing paid
    // what was owed before it read or wrote).
    void forget(int left, int top, int right, int bottom);
    void forgetAll();

private:
    static constexpr size_t kAlphasKept = 64;  // one bit each in Span::colourKeptUnder

    bool sameLaying(const Laying& laying) const;
    void payOwed(Span& span, int y, int k);

    uint8_t* pixels_;
    int width_, spansPerRow_, rows_;
    size_t owed_ = 0;  // spans owing alpha
    std::vector<Span> spans_;
    std::vector<uint32_t> rowUnchangedIn_;  // by row, as Span::unchangedIn
    Laying laying_;
    bool laid_ = false;
    float lastAlpha_ = 0.0f;
    std::vector<float> alphas_;  // the alphas seen since the laying began, by bit
    uint64_t alphaBit_ = 0;
    // Each pass (a laying under an alpha unlike the last one's) has a number
    // of its own.
    uint32_t pass_ = 1;
};

}  // namespace runtime
