// Writes the game's images into a run directory, or its icons at the sizes
// given (the build names the sizes of the desktop's icon theme):
//   volley-assets DIRECTORY
//   volley-assets --icons DIRECTORY SIZE...
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <allegro5/allegro.h>

#include "app/startup.h"
#include "assets/ball_art.h"
#include "assets/court_art.h"
#include "assets/icon_art.h"
#include "core/data_files.h"

namespace {

const char* const kProgram = "volley-assets";

bool saveArt(const drawing::BitmapPtr& art, const std::string& path) {
    const bool saved = art && al_save_bitmap(path.c_str(), art.get());
    if (!saved) std::fprintf(stderr, "%s: cannot write %s\n", kProgram, path.c_str());
    return saved;
}

bool writeDataFiles(const std::string& directory) {
    const bool ballSaved = saveArt(drawBallArt(), directory + "/" + kBallFile);
    const bool courtSaved = saveArt(drawCourtArt(), directory + "/" + kBackgroundFile);
    return ballSaved && courtSaved;
}

// A size in pixels, from 1 to the largest icon a desktop asks for.
bool parseIconSize(const char* text, int& size) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < 1 || value > 1024) return false;
    size = static_cast<int>(value);
    return true;
}

bool writeIcons(const std::string& directory, const std::vector<int>& sizes) {
    bool allSaved = true;
    for (int size : sizes) {
        const std::string path = directory + "/volley-" + std::to_string(size) + ".png";
        allSaved = saveArt(drawIconArt(size), path) && allSaved;
    }
    return allSaved;
}

int usage() {
    std::fprintf(stderr, "usage: %s DIRECTORY\n       %s --icons DIRECTORY SIZE...\n", kProgram,
                 kProgram);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const bool icons = argc >= 4 && std::strcmp(argv[1], "--icons") == 0;
    if (argc != 2 && !icons) return usage();
    std::vector<int> sizes;
    for (int i = 3; icons && i < argc; ++i) {
        int size = 0;
        if (!parseIconSize(argv[i], size)) return usage();
        sizes.push_back(size);
    }
    if (!startLibrary(Screen::Headless, kProgram)) return 1;
    return (icons ? writeIcons(argv[2], sizes) : writeDataFiles(argv[1])) ? 0 : 1;
}
