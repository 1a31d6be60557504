#include "blend.h"

#include <cmath>

namespace runtime {
namespace {

bool bytesComeBack() {
    for (int byte = 0; byte < 256; ++byte) {
        if (floatToByte(kByteToFloat.value[byte]) != byte) return false;
    }
    return true;
}

}  // namespace

bool clearTexelsLeavePixels(const Blender& b, const ALLEGRO_COLOR& tint) {
    static const bool comeBack = bytesComeBack();
    // A source alpha of 0 makes ZERO and ALPHA nothing, ONE and INVERSE_ALPHA
    // the whole; the source's own alpha is 0 whatever multiplies it.
    const auto nothing = [](int factor) { return factor == ALLEGRO_ZERO || factor == ALLEGRO_ALPHA; };
    const auto whole = [](int factor) { return factor == ALLEGRO_ONE || factor == ALLEGRO_INVERSE_ALPHA; };
    return comeBack && std::isfinite(tint.r) && std::isfinite(tint.g) && std::isfinite(tint.b) &&
           std::isfinite(tint.a) && nothing(b.source) && whole(b.destination) && whole(b.alphaDestination);
}

}  // namespace runtime
