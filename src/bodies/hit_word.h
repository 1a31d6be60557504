#pragma once

#include <cstdint>

#include "bodies/random_draws.h"

// The eight words a hit can throw up, by index.
inline constexpr int kHitWordCount = 8;
// How long a new word takes to fade out.
inline constexpr double kHitWordFadeSeconds = 0.3;
const char* hitWordText(int wordIndex);  // wordIndex in 0 to kHitWordCount - 1

// What a word looks like, from the third and fourth of its random draws.
struct HitWordLook {
    double spin;     // radians per second
    int wordIndex;   // into the eight words
};
HitWordLook hitWordLook(int thirdDraw, int fourthDraw);

// A comic impact word: shows where the ball was struck, turns, fades out over
// fadeTime, lingers invisible and then expires. Numbers only: the drawing side
// keeps the word's picture, looked up by its text.
class HitWord {
public:
    HitWord() = default;  // an empty place in the world's list of words
    // Takes four draws: the third sets the spin, the fourth the word.
    HitWord(int x, int y, RandomDraws& draws);

    bool update(double dt);  // true once the word has expired
    const char* text() const { return hitWordText(wordIndex); }

    int x = 0;
    int y = 0;
    double life = 0.0;      // fading time still to run; negative while lingering
    double fadeTime = 0.0;
    std::uint8_t wordIndex = 0;  // which of the eight words
    double angle = 0.0;     // radians
    double spin = 0.0;      // radians per second
};
