#pragma once

// The files the game reads from its working directory.
inline constexpr const char* kFontFile = "test_font.ttf";
inline constexpr const char* kBallFile = "ball2.tga";
inline constexpr const char* kBackgroundFile = "background.tga";

inline constexpr int kScoreFontSize = 48;
inline constexpr int kWordFontSize = 30;
