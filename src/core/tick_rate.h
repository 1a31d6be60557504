#pragma once

// The shell's timer rate. Only the shell paces ticks by it: everything else
// takes each tick's measured length, dt, and the fade-rate limits scale by it.
inline constexpr int kTicksPerSecond = 120;
inline constexpr double kTickSeconds = 1.0 / kTicksPerSecond;
