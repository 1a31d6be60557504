/*
 * Finds a code's bit by its place in PlayKeys::kCodes. A code not listed gives -1, so hold ignores
 * it and holds answers false.
 */
#include "world/play_keys.h"

namespace {

int bitOf(int code) {
    for (int i = 0; i < static_cast<int>(PlayKeys::kCodes.size()); ++i) {
        if (PlayKeys::kCodes[i] == code) return i;
    }
    return -1;
}

}  // namespace

void PlayKeys::hold(int code) {
    const int bit = bitOf(code);
    if (bit >= 0) bits = static_cast<std::uint16_t>(bits | (1u << bit));
}

bool PlayKeys::holds(int code) const {
    const int bit = bitOf(code);
    return bit >= 0 && (bits >> bit) & 1u;
}
