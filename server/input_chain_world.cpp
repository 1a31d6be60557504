/*
 * Plays each tick by folding both inputs into the running FNV-1a hash, and turns that tick and
 * hash into 12 bytes and back again.
 */
#include "server/input_chain_world.h"

void InputChainWorld::play(std::uint8_t leftInput, std::uint8_t rightInput) {
    ++tick;
    Fnv1a chain{hash};
    chain.add(leftInput);
    chain.add(rightInput);
    hash = chain.hash;
}

void InputChainWorld::encode(std::vector<std::uint8_t>& out) const {
    out.clear();
    // The bytes go least significant first: tick 258 writes 02 01 00 00, and the hash's eight
    // bytes follow in the same order.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(tick >> (8 * i)));
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(hash >> (8 * i)));
}

bool InputChainWorld::decode(const std::uint8_t* bytes, std::size_t size) {
    if (size != kStateBytes) return false;
    tick = 0;
    hash = 0;
    // Reading from the last byte down leaves byte 0 lowest, which undoes encode's order.
    for (int i = 3; i >= 0; --i) tick = tick << 8 | bytes[i];
    for (int i = 11; i >= 4; --i) hash = hash << 8 | bytes[i];
    return true;
}
