#pragma once

// The court's fixed geometry and the world's physical constants. World x runs
// right from the left wall, y up from the floor; a world point (x, y) shows at
// screen column x, row kCourtHeight - y.

inline constexpr int kCourtWidth = 1024;
inline constexpr int kCourtHeight = 600;
inline constexpr int kCourtMiddle = kCourtWidth / 2;

// The net's edges. Landing, the players' net limits and the computer player's
// halves use these fixed columns; only the ball-against-net test reads the Net.
inline constexpr int kNetLeftColumn = 496;
inline constexpr int kNetRightColumn = 528;
inline constexpr int kNetHeight = 60;

// Where the players start, and the ball is served above the scorer's one.
inline constexpr int kLeftStartColumn = 256;
inline constexpr int kRightStartColumn = 768;
inline constexpr int kServeHeight = 300;

// The players' half-discs.
inline constexpr double kPlayerRadius = 60.0;

inline constexpr double kGravity = 1800.0;  // pixels per second squared, downwards
