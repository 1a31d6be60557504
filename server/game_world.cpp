/*
 * Runs the referee's copy of a match and reads the ball size the game is drawn with. GameWorld
 * passes each tick to the shared match tick and computes checksums and snapshots of its Game.
 * matchBallRadius reads a TGA header and falls back to the shipped radius when it can't.
 */
#include "server/game_world.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/tga_header.h"
#include "online/match_tick.h"
#include "world/snapshot.h"

namespace {

// volley-assets draws the ball 40 pixels wide.
constexpr double kShippedBallRadius = 20.0;

}  // namespace

void GameWorld::play(std::uint8_t leftInput, std::uint8_t rightInput) {
    online::playMatchTick(game, leftInput, rightInput, keyList);
}

std::uint64_t GameWorld::checksum() const { return snapshotChecksum(game); }

void GameWorld::encode(std::vector<std::uint8_t>& out) const { out = encodeSnapshot(game); }

double matchBallRadius(const std::string& path, std::string& problem) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        problem = path + ": " + std::strerror(errno);
        return kShippedBallRadius;
    }
    unsigned char header[kTgaHeaderBytes];
    // got can be fewer than the header's size for a short file. readTgaLayout is given that count
    // to judge.
    const std::size_t got = std::fread(header, 1, sizeof header, file);
    std::fclose(file);
    TgaLayout layout;
    if (!readTgaLayout(header, got, layout) || layout.width <= 0) {
        problem = path + ": not a TGA picture";
        return kShippedBallRadius;
    }
    // The game halves the picture's width in whole pixels.
    return static_cast<double>(layout.width / 2);
}
