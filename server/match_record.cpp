/*
 * Writes a match's confirmed inputs as a key script. open creates the file and writes its header
 * comment, add appends one line for each tick, and close ends the file. A record that was never
 * opened, or whose open failed, ignores add.
 */
#include "server/match_record.h"

#include <cerrno>
#include <charconv>
#include <cstring>

#include "core/tick_rate.h"
#include "online/side_keys.h"

const std::string& tickSecondsText() {
    // This is built once, on the first call: to_chars gives the shortest text that reads back as
    // exactly kTickSeconds.
    static const std::string text = [] {
        char digits[64];
        const auto written = std::to_chars(digits, digits + sizeof digits, kTickSeconds);
        return std::string(digits, written.ptr);
    }();
    return text;
}

bool MatchRecord::open(const std::string& folder, const online::RoomCode& code,
                       std::uint64_t number, std::string& problem) {
    // Closing first means that a record opened again ends its earlier file instead of leaving it
    // open.
    close();
    filePath = folder + "/" + online::roomCodeText(code) + "-" + std::to_string(number) + ".keys";
    file = std::fopen(filePath.c_str(), "w");
    if (!file) {
        problem = filePath + ": " + std::strerror(errno);
        return false;
    }
    std::fprintf(file, "# room %s, match %llu: the confirmed inputs of both sides, a tick a line\n",
                 online::roomCodeText(code).c_str(), static_cast<unsigned long long>(number));
    return true;
}

void MatchRecord::add(std::uint8_t leftInput, std::uint8_t rightInput) {
    if (!file) return;
    codes.clear();
    online::appendHeldCodes(online::Side::Left, leftInput, codes);
    online::appendHeldCodes(online::Side::Right, rightInput, codes);
    // Each line starts with the tick's length, so a tick where no key is held is written as that
    // number alone.
    line = tickSecondsText();
    for (int code : codes) {
        line += ' ';
        line += std::to_string(code);
    }
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), file);
}

void MatchRecord::close() {
    if (file) std::fclose(file);
    file = nullptr;
}
