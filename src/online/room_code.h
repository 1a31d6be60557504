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
// The WebSocket target that joins the room: a front routes it by the code.
std::string roomPath(const RoomCode& code);

// A code whose symbols are drawn from `randomBits` (a source of uniform
// 32-bit numbers), each symbol without bias.
template <typename Source>
RoomCode makeRoomCode(Source& randomBits) {
    // The largest multiple of the alphabet's size below 2^32: numbers at or
    // above it would favour the first symbols, so they are drawn again.
    constexpr std::uint64_t kSymbols = kRoomCodeAlphabet.size();
    constexpr std::uint64_t kFair = (std::uint64_t{1} << 32) / kSymbols * kSymbols;
    RoomCode code{};
    for (char& symbol : code) {
        std::uint64_t draw;
        do {
            draw = static_cast<std::uint32_t>(randomBits());
        } while (draw >= kFair);
        symbol = kRoomCodeAlphabet[draw % kSymbols];
    }
    return code;
}

}  // namespace online
