/*
 * Turns the scenery's null handles into data file names and reports them on standard error along
 * with the working directory.
 */
#include "startup/data_check.h"

#include <unistd.h>

#include <cstdio>

#include "core/data_files.h"

std::vector<std::string> missingDataFiles(const Scenery& scenery) {
    std::vector<std::string> missing;
    // Either font missing names the font file, and only once.
    if (!scenery.scoreFont || !scenery.wordFont) missing.emplace_back(kFontFile);
    if (!scenery.ballSprite) missing.emplace_back(kBallFile);
    if (!scenery.background) missing.emplace_back(kBackgroundFile);
    return missing;
}

bool reportMissingDataFiles(const Scenery& scenery, const char* program) {
    const std::vector<std::string> missing = missingDataFiles(scenery);
    if (missing.empty()) return true;
    // Flushing first lets the scenery's messages on standard output come out before these lines.
    std::fflush(stdout);
    char directory[4096];
    // When the directory cannot be read, "." is named instead.
    if (!getcwd(directory, sizeof directory)) std::snprintf(directory, sizeof directory, ".");
    for (const std::string& file : missing) {
        std::fprintf(stderr, "%s: cannot read the data file \"%s\" in %s\n", program, file.c_str(),
                     directory);
    }
    return false;
}
