#pragma once

// The shell's timer rate. Only the shell paces ticks by it: everything else
// takes each tick's measured length, dt, and the fade-rate limits scale by it.
inline constexpr int kTicksPerSecond = 120;
inline constexpr double kTickSeconds = 1.0 / kTicksPerSecond;

// A clock this far behind its ticks drops the ones it missed instead of racing
// through them: a process that was stopped or suspended resumes where it was.
// The local loop and the online match's clock both keep to it.
inline constexpr double kMostBehindSeconds = 0.25;
