#include "bodies/hit_word.h"

#include <cstdlib>
#include <cstring>

#include "core/maths.h"
#include "drawing/sprites.h"

namespace {

const double kFadeSeconds = 0.3;
const double kLingerFades = 5.0;  // an invisible word lingers five fade times
const int kLargestDraw = 32767;
const int kDrawCentre = kLargestDraw / 2;
// Over the range of draws the spin runs from about -5 / pi to +5 / pi radians
// a second: at most a quarter turn a second either way.
constexpr double kSpinDivisor = kLargestDraw * kPi / 10;

const char* const kWords[] = {"THUD!", "WHACK!", "SMACK!", "BONK!",
                              "*ouch*", "BLAM!", "THUMP!", "WHAM!"};

// One draw uniform in 0 to 32767. glibc's rand runs to 2^31 - 1, a multiple
// of 32768 less one, so keeping the low 15 bits stays uniform.
static_assert((RAND_MAX + 1LL) % (kLargestDraw + 1) == 0, "rand must cover whole blocks of 32768");
int drawUniform15() { return std::rand() % (kLargestDraw + 1); }

}  // namespace

HitWordLook hitWordLook(int thirdDraw, int fourthDraw) {
    const double spin = (thirdDraw - kDrawCentre) / kSpinDivisor;
    return {spin, kWords[(fourthDraw / 256) % 8]};
}

HitWord::HitWord(int x, int y, ALLEGRO_FONT* font, drawing::WordSpriteCache* sprites)
    : x(x), y(y), life(kFadeSeconds), fadeTime(kFadeSeconds), text(), font(font), sprite(),
      angle(0.0), spin(0.0) {
    drawUniform15();  // the first two draws are thrown away
    drawUniform15();
    const int third = drawUniform15();
    const int fourth = drawUniform15();
    const HitWordLook look = hitWordLook(third, fourth);
    spin = look.spin;
    std::strncpy(text, look.text, sizeof text - 1);
    sprite = sprites ? sprites->copy(font, text) : drawing::renderWordSprite(font, text);
}

bool HitWord::update(double dt) {
    life -= dt;
    angle += spin * dt;
    return life < -kLingerFades * fadeTime;
}
