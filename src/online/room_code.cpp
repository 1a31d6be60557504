#include "online/room_code.h"

namespace online {

bool isRoomCodeSymbol(char symbol) {
    return symbol != '\0' && kRoomCodeAlphabet.find(symbol) != std::string_view::npos;
}

bool readRoomCode(std::string_view typed, RoomCode& code) {
    if (typed.size() != kRoomCodeLength) return false;
    for (std::size_t i = 0; i < kRoomCodeLength; ++i) {
        char symbol = typed[i];
        if (symbol >= 'a' && symbol <= 'z') symbol = static_cast<char>(symbol - 'a' + 'A');
        if (!isRoomCodeSymbol(symbol)) return false;
        code[i] = symbol;
    }
    return true;
}

std::size_t roomCodeShard(const RoomCode& code) {
    return isRoomCodeSymbol(code[0]) ? kRoomCodeAlphabet.find(code[0]) : kRoomCodeShards;
}

std::string roomCodeText(const RoomCode& code) { return std::string(code.begin(), code.end()); }

}  // namespace online
