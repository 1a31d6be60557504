// Writes the game's images into a run directory: volley-assets DIRECTORY
#include <cstdio>
#include <string>

#include <allegro5/allegro.h>
#include <allegro5/allegro_image.h>

#include "app/headless.h"
#include "render/generated_art.h"
#include "world/data_files.h"

namespace {

// A null art counts as not saved. The art is destroyed whether or not it was saved, so the caller
// must not use it afterwards.
bool saveArt(ALLEGRO_BITMAP* art, const std::string& path) {
    const bool saved = art && al_save_bitmap(path.c_str(), art);
    if (!saved) std::fprintf(stderr, "volley-assets: cannot write %s\n", path.c_str());
    al_destroy_bitmap(art);
    return saved;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: volley-assets DIRECTORY\n");
        return 2;
    }
    if (!startHeadless()) {
        std::fprintf(stderr, "volley-assets: cannot start the Allegro library\n");
        return 1;
    }
    const std::string directory = argv[1];
    // Both images are attempted even when the first fails. The status is 1 if either failed, and 2
    // for a wrong command line.
    const bool ballSaved = saveArt(drawBallArt(), directory + "/" + kBallFile);
    const bool courtSaved = saveArt(drawCourtArt(), directory + "/" + kBackgroundFile);
    return ballSaved && courtSaved ? 0 : 1;
}
