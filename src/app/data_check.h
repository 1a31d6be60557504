#pragma once

#include <string>
#include <vector>

#include "world/game.h"

// The data files the world could not read, each named once.
std::vector<std::string> missingDataFiles(const Game& game);

// Writes one line per missing file to standard error, naming the working
// directory, after flushing what the world printed. Returns false if any.
bool reportMissingDataFiles(const Game& game, const char* program);
