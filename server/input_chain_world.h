#pragma once

#include <cstdint>
#include <vector>

#include "core/fnv1a.h"
#include "server/match_world.h"

// A world made of the inputs alone: its state is the tick and a running hash
// of every input played. Two players who hold the same confirmed inputs hold
// the same chain, so it shows whether the relay delivers every tick to both
// sides unchanged, whatever the game's own world does with them.
class InputChainWorld : public MatchWorld {
public:
    static constexpr std::size_t kStateBytes = 12;

    void play(std::uint8_t leftInput, std::uint8_t rightInput) override;
    std::uint64_t checksum() const override { return hash; }
    void encode(std::vector<std::uint8_t>& out) const override;
    // Reads a state written by encode; false for anything else.
    bool decode(const std::uint8_t* bytes, std::size_t size);

    std::uint32_t tick = 0;
    std::uint64_t hash = Fnv1a::kOffsetBasis;
};
