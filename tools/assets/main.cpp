// Writes the game's images into a run directory, or its icons:
//   volley-assets DIRECTORY
//   volley-assets --icons DIRECTORY
#include <cstdio>
#include <cstring>
#include <string>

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

bool writeIcons(const std::string& directory) {
    bool allSaved = true;
    for (int size : kIconSizes) {
        const std::string path = directory + "/volley-" + std::to_string(size) + ".png";
        allSaved = saveArt(drawIconArt(size), path) && allSaved;
    }
    return allSaved;
}

}  // namespace

int main(int argc, char** argv) {
    const bool icons = argc == 3 && std::strcmp(argv[1], "--icons") == 0;
    if (argc != 2 && !icons) {
        std::fprintf(stderr, "usage: %s DIRECTORY\n       %s --icons DIRECTORY\n", kProgram, kProgram);
        return 2;
    }
    if (!startLibrary(Screen::Headless, kProgram)) return 1;
    const std::string directory = argv[argc - 1];
    return (icons ? writeIcons(directory) : writeDataFiles(directory)) ? 0 : 1;
}
