#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "online/room_code.h"

// A match's confirmed inputs as a volley-replay key script, one line a tick:
// "DT CODE ...", DT the online tick's length, the codes each side's keyboard
// would hold. Written as the ticks are confirmed for both sides.
class MatchRecord {
public:
    MatchRecord() = default;
    MatchRecord(const MatchRecord&) = delete;
    MatchRecord& operator=(const MatchRecord&) = delete;
    ~MatchRecord() { close(); }

    // Starts DIR/CODE-NUMBER.keys; false (and an explanation in `problem`)
    // when it cannot be written.
    bool open(const std::string& folder, const online::RoomCode& code, std::uint64_t number,
              std::string& problem);
    bool isOpen() const { return file != nullptr; }
    void add(std::uint8_t leftInput, std::uint8_t rightInput);
    void close();
    const std::string& path() const { return filePath; }

private:
    std::FILE* file = nullptr;
    std::string filePath;
    std::vector<int> codes;
    std::string line;
};

// The online tick's length as the script writes it: the shortest decimal
// that reads back as exactly that double.
const std::string& tickSecondsText();
