#pragma once

#include "core/fade_rate.h"

// The background's opacity for one frame: fadeRate x dt, truncated, at most 255.
int backgroundAlpha(int fadeRate, double dt);

// Above the starting fade rate the score is drawn a second time, over the
// background, which would otherwise leave it faint.
inline constexpr int kScoreRedrawFadeRate = kStartingFadeRate;
