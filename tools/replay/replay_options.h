#pragma once

#include <cstdio>
#include <optional>

#include "cli/command_line.h"
#include "world/game.h"

// What volley-replay's command line asks for, read and checked before the
// first tick: the folders and files it names can be written or read.

inline constexpr const char* kReplayProgram = "volley-replay";

struct ReplayOptions {
    bool trace = false;
    bool checksums = false;
    bool draw = false;
    const char* framesDir = nullptr;  // write the frames here when set
    long frameEvery = 0;              // keep every Nth frame; 0 when not given
    long saveAfter = 0;               // save the world after this tick; 0: never
    const char* savePath = nullptr;
    bool saved = false;               // the snapshot is written: the file is made only then
    std::optional<Game> startingWorld;  // the world of --load-state
};

Request parseReplayOptions(int argc, char** argv, ReplayOptions& options);

void printReplayHelp();
