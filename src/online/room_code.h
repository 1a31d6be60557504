#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// A room's code: what one player reads out and the other types. Seven
// symbols from the digits and capital letters, less the ones a reader
// confuses (0 and O, 1, I and L): 31 symbols, 31^7 codes, 34.6 bits.
namespace online {

inline constexpr std::size_t kRoomCodeLength = 7;
inline constexpr std::string_view kRoomCodeAlphabet = "23456789ABCDEFGHJKMNPQRSTUVWXYZ";

using RoomCode = std::array<char, kRoomCodeLength>;

// True for a symbol of the alphabet, as it travels (capitals only).
bool isRoomCodeSymbol(char symbol);

// Reads a code as a person types it: small letters count as capitals, and
// nothing else outside the alphabet is taken.
bool readRoomCode(std::string_view typed, RoomCode& code);

std::string roomCodeText(const RoomCode& code);

// Codes can be split among server processes by their first symbol: one
// shard a symbol, so a front routes a code to its process with no lookup.
inline constexpr std::size_t kRoomCodeShards = kRoomCodeAlphabet.size();

// The shard a code belongs to: its first symbol's place in the alphabet, or
// kRoomCodeShards for a code whose first symbol is not of the alphabet.
std::size_t roomCodeShard(const RoomCode& code);

// One symbol drawn from `randomBits` (a source of uniform 32-bit numbers)
// without bias.
template <typename Source>
char drawRoomCodeSymbol(Source& randomBits) {
    // The largest multiple of the alphabet's size below 2^32: numbers at or
    // above it would favour the first symbols, so they are drawn again.
    constexpr std::uint64_t kSymbols = kRoomCodeAlphabet.size();
    constexpr std::uint64_t kFair = (std::uint64_t{1} << 32) / kSymbols * kSymbols;
    std::uint64_t draw;
    do {
        draw = static_cast<std::uint32_t>(randomBits());
    } while (draw >= kFair);
    return kRoomCodeAlphabet[draw % kSymbols];
}

// A code whose symbols are all drawn from `randomBits`.
template <typename Source>
RoomCode makeRoomCode(Source& randomBits) {
    RoomCode code{};
    for (char& symbol : code) symbol = drawRoomCodeSymbol(randomBits);
    return code;
}

// A code of shard `shard` (below kRoomCodeShards): its first symbol fixed,
// the six others drawn. 31^6 codes a shard, 29.7 bits: guessing stays
// bounded by the limit of wrong codes per address.
template <typename Source>
RoomCode makeShardRoomCode(Source& randomBits, std::size_t shard) {
    RoomCode code{};
    code[0] = kRoomCodeAlphabet[shard];
    for (std::size_t i = 1; i < kRoomCodeLength; ++i) code[i] = drawRoomCodeSymbol(randomBits);
    return code;
}

}  // namespace online
