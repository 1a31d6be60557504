#include "online/refusal_text.h"

namespace online {
namespace {

// One UTF-8 character from the front of the bytes: its code point and its
// length, or a length of 0 for a byte that starts no valid character
// (overlong forms, surrogates and code points past U+10FFFF included).
struct Character {
    std::uint32_t point = 0;
    std::size_t length = 0;
};

Character readCharacter(const std::uint8_t* at, std::size_t left) {
    const std::uint8_t lead = at[0];
    if (lead < 0x80) return {lead, 1};
    std::size_t length = 0;
    std::uint32_t point = 0, least = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, point = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, point = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, point = lead & 0x07, least = 0x10000;
    } else {
        return {};
    }
    if (length > left) return {};
    for (std::size_t i = 1; i < length; ++i) {
        if ((at[i] & 0xC0) != 0x80) return {};
        point = point << 6 | (at[i] & 0x3F);
    }
    if (point < least || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return {};
    return {point, length};
}

bool breaksTheLine(std::uint32_t point) { return point == '\t' || point == '\n' || point == '\r' || point == 0x0B || point == 0x0C; }

// C0 and C1 controls, DEL, the line and paragraph separators and the marks
// that turn the text's direction.
bool isControl(std::uint32_t point) {
    return point < 0x20 || (point >= 0x7F && point <= 0x9F) || point == 0x2028 || point == 0x2029 ||
           (point >= 0x202A && point <= 0x202E) || (point >= 0x2066 && point <= 0x2069);
}

void trimSpaces(std::string& line) {
    const std::size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos) {
        line.clear();
        return;
    }
    line.erase(0, first);
    line.erase(line.find_last_not_of(' ') + 1);
}

}  // namespace

std::string refusalSentence(const std::uint8_t* text, std::size_t size) {
    std::string line;
    std::size_t characters = 0;
    bool cut = false;
    for (std::size_t at = 0; at < size;) {
        const Character character = readCharacter(text + at, size - at);
        if (character.length == 0) {
            ++at;  // a stray byte is dropped
            continue;
        }
        const std::uint32_t point = character.point;
        const std::size_t from = at;
        at += character.length;
        if (isControl(point) && !breaksTheLine(point)) continue;
        if (characters == kMostRefusalCharacters) {
            cut = true;
            break;
        }
        if (breaksTheLine(point)) {
            line += ' ';
        } else {
            line.append(reinterpret_cast<const char*>(text + from), character.length);
        }
        ++characters;
    }
    trimSpaces(line);
    if (cut) line += "...";
    return line.empty() ? "the server turned the request down" : line;
}

}  // namespace online
