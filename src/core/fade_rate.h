#pragma once

#include "core/tick_rate.h"

// The fade rate counts the background's alpha levels per second: each frame
// lays the background at fadeRate x dt, capped at opaque.
inline constexpr int kAlphaLevels = 256;

// An opaque background at every tick (no trails), and none at all (trails that
// never fade).
inline constexpr int kMaxFadeRate = kAlphaLevels * kTicksPerSecond;
inline constexpr int kMinFadeRate = 0;

// Half the levels a tick: each frame covers half of what the last one left.
inline constexpr int kStartingFadeRate = kMaxFadeRate / 2;
