#include "bodies/hit_word.h"

#include "core/maths.h"

namespace {

const double kLingerFades = 5.0;  // an invisible word lingers five fade times
const int kLargestDraw = 32767;
const int kDrawCentre = kLargestDraw / 2;
// Over the range of draws the spin runs from about -5 / pi to +5 / pi radians
// a second: at most a quarter turn a second either way.
constexpr double kSpinDivisor = kLargestDraw * kPi / 10;

const char* const kWords[kHitWordCount] = {"THUD!", "WHACK!", "SMACK!", "BONK!",
                                           "*ouch*", "BLAM!", "THUMP!", "WHAM!"};

// One draw uniform in 0 to 32767. The generator runs to 2^31 - 1, a multiple
// of 32768 less one, so keeping the low 15 bits stays uniform.
static_assert((RandomDraws::kLargestDraw + 1LL) % (kLargestDraw + 1) == 0,
              "the draws must cover whole blocks of 32768");
int drawUniform15(RandomDraws& draws) { return draws.next() % (kLargestDraw + 1); }

}  // namespace

const char* hitWordText(int wordIndex) { return kWords[wordIndex]; }

HitWordLook hitWordLook(int thirdDraw, int fourthDraw) {
    const double spin = (thirdDraw - kDrawCentre) / kSpinDivisor;
    return {spin, (fourthDraw / 256) % kHitWordCount};
}

HitWord::HitWord(int x, int y, RandomDraws& draws)
    : x(x), y(y), life(kHitWordFadeSeconds), fadeTime(kHitWordFadeSeconds) {
    drawUniform15(draws);  // the first two draws are thrown away
    drawUniform15(draws);
    const int third = drawUniform15(draws);
    const int fourth = drawUniform15(draws);
    const HitWordLook look = hitWordLook(third, fourth);
    spin = look.spin;
    wordIndex = static_cast<std::uint8_t>(look.wordIndex);
}

bool HitWord::update(double dt) {
    life -= dt;
    angle += spin * dt;
    return life < -kLingerFades * fadeTime;
}
