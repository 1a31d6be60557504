#include "fuzz/tick_source.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <allegro5/keycodes.h>

#include "core/control_keys.h"
#include "world/play_keys.h"

namespace {

const double kNominalTick = 1.0 / 120;

// Play goes in stretches of up to kLongestPhase ticks: steady ones, where
// ticks keep close to the timer's period; quiet ones, steady too but with the
// movement keys left alone so that the computer players (when switched on)
// can build long rallies; and rough ones, which mix in every other kind of
// tick length.
const long kLongestPhase = 2000;
const double kSteadyShare = 0.35;
const double kQuietShare = 0.25;

// Steady ticks: the timer's period, or within a hundredth of it.
const double kSteadyPeriodShare = 0.8;
const double kSteadyJitter = 0.01;

// Rough ticks: the period; half to one and a half periods, as on a loaded
// machine; zero; tiny; rarely far longer; and the rest stalls.
const double kRoughPeriodShare = 0.35;
const double kRoughLoadedShare = 0.2;
const double kRoughZeroShare = 0.08;
const double kRoughTinyShare = 0.08;
const double kRoughFarLongerShare = 0.005;
const double kShortestStall = 0.02;
const double kLongestStall = 3.0;

// Per tick, how likely a held key is let go, and how likely a free one of
// each kind is pressed. Escape is never held beyond its tick.
const double kRelease = 0.1;
const double kPressMovement = 0.03;
const double kPressFadeKey = 0.004;
const double kPressComputerSwitch = 0.0005;
const double kPressPaintKey = 0.003;
const double kPressEscape = 0.002;
const double kHoldEverything = 0.001;
const double kStrayCodes = 0.02;

std::vector<int> answeredCodes(SettingKeys settingKeys) {
    std::vector<int> codes = {ALLEGRO_KEY_A,  ALLEGRO_KEY_D, ALLEGRO_KEY_W, ALLEGRO_KEY_LEFT,
                              ALLEGRO_KEY_RIGHT, ALLEGRO_KEY_UP, ALLEGRO_KEY_1, ALLEGRO_KEY_2,
                              ALLEGRO_KEY_9,  ALLEGRO_KEY_0};
    if (settingKeys == SettingKeys::WithPainting) {
        codes.push_back(ALLEGRO_KEY_3);
        codes.push_back(ALLEGRO_KEY_4);
    }
    return codes;
}

// The away codes too: the local game's sides are never away, and random play
// is the local game's.
bool answersTo(int code) {
    const std::vector<int> all = answeredCodes(SettingKeys::WithPainting);
    return code == ALLEGRO_KEY_ESCAPE || code == kLeftAwayCode || code == kRightAwayCode ||
           std::find(all.begin(), all.end(), code) != all.end();
}

bool isMovementKey(int code) {
    for (const ControlKeys& keys : {kLeftPlayerKeys, kRightPlayerKeys}) {
        if (code == keys.left || code == keys.right || code == keys.jump) return true;
    }
    return false;
}

double pressChance(int code) {
    switch (code) {
        case ALLEGRO_KEY_1:
        case ALLEGRO_KEY_2: return kPressFadeKey;
        case ALLEGRO_KEY_9:
        case ALLEGRO_KEY_0: return kPressComputerSwitch;
        case ALLEGRO_KEY_3:
        case ALLEGRO_KEY_4: return kPressPaintKey;
        default: return kPressMovement;
    }
}

}  // namespace

TickSource::TickSource(std::uint64_t seed, TickKinds kinds)
    : random(seed),
      answered(answeredCodes(kinds.settingKeys)),
      down(answered.size(), false),
      lengths(kinds.lengths) {}

// Built from the generator's raw 64-bit words, which the standard fixes,
// rather than from its distributions, which each library makes its own way:
// a seed gives the same ticks wherever it runs.
double TickSource::unit() { return static_cast<double>(random() >> 11) * 0x1.0p-53; }

bool TickSource::chance(double probability) { return unit() < probability; }

std::uint64_t TickSource::below(std::uint64_t n) { return random() % n; }

double TickSource::tickLength() {
    if (phaseTicksLeft-- <= 0) {
        const double kind = unit();
        phase = kind < kSteadyShare                  ? Phase::Steady
                : kind < kSteadyShare + kQuietShare ? Phase::Quiet
                                                     : Phase::Rough;
        if (phase == Phase::Rough && lengths == TickLengths::Steady) phase = Phase::Steady;
        phaseTicksLeft = 1 + static_cast<long>(below(kLongestPhase));
    }
    double kind = unit();
    if (phase != Phase::Rough) {
        if (kind < kSteadyPeriodShare) return kNominalTick;
        return kNominalTick * (1.0 - kSteadyJitter + 2.0 * kSteadyJitter * unit());
    }
    // Each kind takes its share of [0, 1) in turn.
    if ((kind -= kRoughPeriodShare) < 0.0) return kNominalTick;
    if ((kind -= kRoughLoadedShare) < 0.0) return kNominalTick * (0.5 + unit());
    if ((kind -= kRoughZeroShare) < 0.0) return 0.0;
    if ((kind -= kRoughTinyShare) < 0.0) return tinyTickLength();
    if ((kind -= kRoughFarLongerShare) < 0.0) return farLongerTickLength();
    return kShortestStall + (kLongestStall - kShortestStall) * unit();
}

// A nanosecond, the smallest normal and denormal doubles, or anything from
// the smallest denormal to a microsecond.
double TickSource::tinyTickLength() {
    switch (below(4)) {
        case 0: return 1e-9;
        case 1: return std::numeric_limits<double>::min();
        case 2: return std::numeric_limits<double>::denorm_min();
        default: return std::pow(10.0, -323.0 + 317.0 * unit());
    }
}

// From the longest stall up to the longest a script holds, evenly over the
// orders of magnitude, and that longest itself one time in ten.
double TickSource::farLongerTickLength() {
    if (chance(0.1)) return kLongestTick;
    return std::fmin(kLongestTick, kLongestStall * std::pow(kLongestTick / kLongestStall, unit()));
}

void TickSource::pressAndRelease() {
    for (size_t i = 0; i < answered.size(); ++i) {
        const bool quiet = phase == Phase::Quiet && isMovementKey(answered[i]);
        const double press = quiet ? 0.0 : pressChance(answered[i]);
        down[i] = down[i] ? !chance(kRelease) : chance(press);
    }
}

// Codes the game does not answer to: other keys of the keyboard, and any int.
void TickSource::addStrayCodes(std::vector<int>& held) {
    const int count = 1 + static_cast<int>(below(3));
    for (int i = 0; i < count; ++i) {
        const int code = chance(0.5) ? static_cast<int>(below(ALLEGRO_KEY_MAX))
                                     : static_cast<int>(static_cast<std::uint32_t>(random()));
        if (!answersTo(code)) held.push_back(code);
    }
}

TickInput TickSource::next() {
    TickInput tick;
    tick.dt = tickLength();
    pressAndRelease();
    const bool everything = chance(kHoldEverything);
    for (size_t i = 0; i < answered.size(); ++i) {
        if (down[i] || everything) tick.held.push_back(answered[i]);
    }
    if (chance(kStrayCodes)) addStrayCodes(tick.held);
    if (chance(kPressEscape)) tick.held.push_back(ALLEGRO_KEY_ESCAPE);
    return tick;
}
