#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "world/game.h"

// The world's state in a file, as world/snapshot.h encodes it.

// The world a snapshot file holds; nothing, with the reason in `problem`,
// when the file cannot be read (it must be a regular file of at most
// kLargestSnapshotFile bytes) or its bytes are refused, as bytes or as a
// world the game could never make (world/reachable_world.h).
std::optional<Game> readSnapshotFile(const char* path, std::string& problem);

// Writes the world's snapshot to a file opened for it and closes the file;
// false when a write fails.
bool writeSnapshotFile(std::FILE* file, const Game& game);

// Far above the largest snapshot (under 2 KB, with every place for a hit word
// taken): a larger file is no snapshot and is not read.
inline constexpr std::size_t kLargestSnapshotFile = 1 << 16;
