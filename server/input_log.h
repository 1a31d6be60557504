#pragma once

#include <array>
#include <cstdint>

// One side's confirmed inputs, by tick, for the last kKept ticks: the partner
// is sent them from its last acknowledged tick on, the referee and the record
// take them once both sides have them, and a returning player its side's
// away ticks. Ticks start at 1; 0 stands for none.
class InputLog {
public:
    static constexpr std::uint32_t kKept = 1024;

    std::uint32_t last() const { return lastTick; }
    // The oldest tick still held (1 while none has been dropped).
    std::uint32_t oldest() const { return lastTick < kKept ? 1 : lastTick - kKept + 1; }
    bool holds(std::uint32_t tick) const { return tick >= oldest() && tick <= lastTick && tick != 0; }
    std::uint8_t at(std::uint32_t tick) const { return ring[tick % kKept]; }
    void append(std::uint8_t input) { ring[++lastTick % kKept] = input; }

private:
    std::array<std::uint8_t, kKept> ring{};
    std::uint32_t lastTick = 0;
};
