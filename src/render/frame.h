#pragma once

// The background's opacity for one frame: fadeRate x dt, truncated, at most 255.
int backgroundAlpha(int fadeRate, double dt);

// Above this fade rate the score is drawn a second time, over the background.
inline constexpr int kScoreRedrawFadeRate = 15360;
