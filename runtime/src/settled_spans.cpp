/*
 * Remembers, for one target bitmap, what laying one picture again and again left unchanged, in
 * spans of 32 pixels per row, and writes out alpha bytes it owes when asked. begin opens each
 * pass. A new laying pays what is owed and then drops everything, while a new alpha only starts a
 * new pass number. Drawing code reads and records spans through the header's inline members, pays
 * before it reads or writes pixels and forgets what it drew into.
 */
#include "settled_spans.h"

#include <algorithm>

namespace runtime {

// spansPerRow_ rounds up, so a width of 70 gives three spans, the last covering only six pixels.
SettledSpans::SettledSpans(uint8_t* pixels, int width, int height)
    : pixels_(pixels),
      width_(width),
      spansPerRow_((width + kSpanPixels - 1) / kSpanPixels),
      rows_(height),
      spans_(static_cast<size_t>(spansPerRow_) * rows_),
      rowUnchangedIn_(static_cast<size_t>(rows_)) {}

bool SettledSpans::sameLaying(const Laying& l) const {
    const Blender& a = l.blender;
    const Blender& b = laying_.blender;
    // laid_ keeps the first begin from matching the default-made laying_.
    return laid_ && l.picture == laying_.picture && l.x == laying_.x && l.y == laying_.y &&
           l.left == laying_.left && l.right == laying_.right &&
           l.red == laying_.red && l.green == laying_.green && l.blue == laying_.blue && a.op == b.op &&
           a.source == b.source && a.destination == b.destination && a.alphaOp == b.alphaOp &&
           a.alphaSource == b.alphaSource && a.alphaDestination == b.alphaDestination;
}

void SettledSpans::begin(const Laying& laying, float alpha) {
    const bool same = sameLaying(laying);
    if (!same) {
        // Owed alpha is written out first, since forgetAll drops the debt unpaid.
        pay(0, 0, width_, rows_);
        forgetAll();
        alphas_.clear();
        laying_ = laying;
        laid_ = true;
    }
    if (!same || alpha != lastAlpha_) {
        if (++pass_ == 0) {  // after four billion passes: numbers are used again
            // After the counter wraps, an old span could carry the number of a new pass; clearing
            // every number to 0 and restarting at 1 keeps 0 meaning never.
            for (Span& span : spans_) span.unchangedIn = 0;
            std::fill(rowUnchangedIn_.begin(), rowUnchangedIn_.end(), 0);
            pass_ = 1;
        }
        lastAlpha_ = alpha;
    }
    auto seen = std::find(alphas_.begin(), alphas_.end(), alpha);
    if (seen == alphas_.end()) {
        // Only 64 alphas fit the bitmask; once it is full, the alphas and every span's
        // colourKeptUnder bits are all dropped, so each bit goes on standing for one alpha.
        if (alphas_.size() == kAlphasKept) {
            alphas_.clear();
            for (Span& span : spans_) span.colourKeptUnder = 0;
        }
        alphas_.push_back(alpha);
        seen = alphas_.end() - 1;
    }
    // The alpha's place in alphas_ picks its bit: the third alpha seen gives bit 2.
    alphaBit_ = uint64_t{1} << (seen - alphas_.begin());
}

// Over the pixels of the span the laying covers.
void SettledSpans::payOwed(Span& span, int y, int k) {
    // For k = 2 and a laying over columns 40 to 100, from is 64 and to is 96.
    const int from = std::max(laying_.left, k * kSpanPixels);
    const int to = std::min(laying_.right, (k + 1) * kSpanPixels);
    uint8_t* pixel = pixels_ + (static_cast<size_t>(y) * width_ + from) * 4;
    // Only the A byte, offset 3 of each RGBA pixel, is written.
    const uint8_t alpha = static_cast<uint8_t>(span.sharedAlpha);
    for (int x = from; x < to; ++x, pixel += 4) pixel[3] = alpha;
    span.alphaOwed = false;
    --owed_;
}

void SettledSpans::pay(int left, int top, int right, int bottom) {
    if (!owes()) return;
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, width_);
    bottom = std::min(bottom, rows_);
    if (left >= right || top >= bottom) return;
    // Span indices of the first and last columns: [30, 41) gives first 0 and last 1.
    const int first = left / kSpanPixels, last = (right - 1) / kSpanPixels;
    // Stops early once no span owes.
    for (int y = top; y < bottom && owes(); ++y) {
        Span* spans = row(y);
        for (int k = first; k <= last; ++k) pay(spans[k], y, k);
    }
}

void SettledSpans::forget(int left, int top, int right, int bottom) {
    left = std::max(left, 0);
    top = std::max(top, 0);
    bottom = std::min(bottom, rows_);
    if (left >= right || top >= bottom) return;
    const int first = left / kSpanPixels;
    // right is limited through the span index instead, so a right past the width still stops at
    // the last span.
    const int last = std::min((right - 1) / kSpanPixels, spansPerRow_ - 1);
    if (first > last) return;
    for (int y = top; y < bottom; ++y) {
        // The row can no longer be passed over whole.
        rowUnchangedIn_[static_cast<size_t>(y)] = 0;
        for (Span* span = row(y) + first; span <= row(y) + last; ++span) {
            // Keeps owed_ equal to the number of spans owing alpha, which pay relies on to stop
            // early.
            if (span->alphaOwed) --owed_;
            *span = Span{};
        }
    }
}

void SettledSpans::forgetAll() {
    std::fill(spans_.begin(), spans_.end(), Span{});
    std::fill(rowUnchangedIn_.begin(), rowUnchangedIn_.end(), 0);
    owed_ = 0;
}

}  // namespace runtime
