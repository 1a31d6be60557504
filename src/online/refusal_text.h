#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A server's refusal is shown to a person, on the court and on a terminal:
// its words are the server's, so nothing in them may steer the terminal
// (escape sequences, line breaks, text direction) or run off the screen.
namespace online {

// The most characters of a refusal shown; a longer one is cut, with "..."
// after it. A terminal's line, and a little more than the court's notice
// holds in the game's lettering (the game cuts it again to fit there).
inline constexpr std::size_t kMostRefusalCharacters = 100;

// The refusal's text as one line: valid UTF-8 only, control characters
// dropped (line breaks and tabs become spaces), spaces at its ends trimmed,
// cut to kMostRefusalCharacters. An empty text gives a sentence of our own.
std::string refusalSentence(const std::uint8_t* text, std::size_t size);

}  // namespace online
