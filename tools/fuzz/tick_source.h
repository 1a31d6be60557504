#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "fuzz/invariants.h"
#include "replay/replay_script.h"

// Random ticks for the fuzzer: the keys held (the codes the game answers to,
// held for a few ticks like a person would, and now and then others) and the
// tick's length. The sequence depends on the seed alone, never on the world,
// so the ticks of a run can be made again from its seed.

enum class SettingKeys { WithoutPainting, WithPainting };

// Mixed: every kind of tick length. Steady: the timer's period, or within a
// hundredth of it, as in play: the run's game time is its ticks over 120.
enum class TickLengths { Mixed, Steady };

struct TickKinds {
    SettingKeys settingKeys;
    TickLengths lengths;
};

// The longest tick a run may hold: the longest a replay script accepts.
inline constexpr double kLongestTick = kLongestReplayTick;

class TickSource {
public:
    // SettingKeys::WithPainting adds keys 3 and 4, which paint or reload the
    // background.
    TickSource(std::uint64_t seed, TickKinds kinds);

    TickInput next();

private:
    double unit();                       // uniform in [0, 1)
    bool chance(double probability);
    std::uint64_t below(std::uint64_t n);  // uniform in [0, n)
    double tickLength();
    double tinyTickLength();
    double farLongerTickLength();
    void pressAndRelease();
    void addStrayCodes(std::vector<int>& held);

    std::mt19937_64 random;
    std::vector<int> answered;  // the codes the game answers to
    std::vector<bool> down;     // whether each of them is held
    TickLengths lengths;
    enum class Phase { Steady, Quiet, Rough };
    Phase phase = Phase::Steady;
    long phaseTicksLeft = 0;
};
