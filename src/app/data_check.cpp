/*
 * Tells which data files a game failed to load by looking for the assets left null, and prints
 * each missing file with the working directory it was sought in.
 */
#include "app/data_check.h"

#include <unistd.h>

#include <cstdio>

#include "core/data_files.h"

std::vector<std::string> missingDataFiles(const Game& game) {
    std::vector<std::string> missing;
    // Either font missing names the one font file, listed once.
    if (!game.scoreFont || !game.wordFont) missing.emplace_back(kFontFile);
    if (!game.ball->sprite) missing.emplace_back(kBallFile);
    if (!game.background) missing.emplace_back(kBackgroundFile);
    return missing;
}

bool reportMissingDataFiles(const Game& game, const char* program) {
    const std::vector<std::string> missing = missingDataFiles(game);
    if (missing.empty()) return true;
    // Flushing stdout first keeps earlier output ahead of these errors.
    std::fflush(stdout);
    char directory[4096];
    if (!getcwd(directory, sizeof directory)) std::snprintf(directory, sizeof directory, ".");
    for (const std::string& file : missing) {
        std::fprintf(stderr, "%s: cannot read the data file \"%s\" in %s\n", program, file.c_str(),
                     directory);
    }
    return false;
}
