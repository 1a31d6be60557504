// Writes the game's images into a run directory: volley-assets DIRECTORY
#include <cstdio>
#include <string>

#include <allegro5/allegro.h>

#include "app/startup.h"
#include "assets/ball_art.h"
#include "assets/court_art.h"
#include "core/data_files.h"

namespace {

const char* const kProgram = "volley-assets";

bool saveArt(const drawing::BitmapPtr& art, const std::string& path) {
    const bool saved = art && al_save_bitmap(path.c_str(), art.get());
    if (!saved) std::fprintf(stderr, "%s: cannot write %s\n", kProgram, path.c_str());
    return saved;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIRECTORY\n", kProgram);
        return 2;
    }
    if (!startLibrary(Screen::Headless, kProgram)) return 1;
    const std::string directory = argv[1];
    const bool ballSaved = saveArt(drawBallArt(), directory + "/" + kBallFile);
    const bool courtSaved = saveArt(drawCourtArt(), directory + "/" + kBackgroundFile);
    return ballSaved && courtSaved ? 0 : 1;
}
