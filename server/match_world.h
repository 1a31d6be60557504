#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// What a room needs of a world to referee its match: the state to start
// from, a tick played over both sides' confirmed inputs, and the checksum and
// encoded state to compare with the players' and to send them.
class MatchWorld {
public:
    virtual ~MatchWorld() = default;
    virtual void play(std::uint8_t leftInput, std::uint8_t rightInput) = 0;
    virtual std::uint64_t checksum() const = 0;
    // Replaces out's contents with the state, reusing its storage.
    virtual void encode(std::vector<std::uint8_t>& out) const = 0;
};

// Makes a match's world at its opening state.
using MatchWorldMaker = std::function<std::unique_ptr<MatchWorld>()>;
