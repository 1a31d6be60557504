// Writes the game's images into a run directory, or its icons at the sizes
// given (the build names the sizes of the desktop's icon theme):
//   volley-assets DIRECTORY
//   volley-assets --icons DIRECTORY SIZE...
//   volley-assets --help
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <allegro5/allegro.h>

#include "assets/ball_art.h"
#include "assets/court_art.h"
#include "assets/icon_art.h"
#include "cli/command_line.h"
#include "cli/output_files.h"
#include "core/data_files.h"
#include "startup/standard_streams.h"
#include "startup/startup.h"

namespace {

const char* const kProgram = "volley-assets";

// A null bitmap, from a canvas that could not be made, counts as a failed save, so every failure
// gets the same message on stderr.
bool saveArt(const drawing::BitmapPtr& art, const std::string& path) {
    const bool saved = art && al_save_bitmap(path.c_str(), art.get());
    if (!saved) std::fprintf(stderr, "%s: cannot write %s\n", kProgram, path.c_str());
    return saved;
}

// Both images are drawn and saved even if the first one fails, so each failure is reported; the
// result is true only when both were written.
bool writeDataFiles(const std::string& directory) {
    const bool ballSaved = saveArt(drawBallArt(), directory + "/" + kBallFile);
    const bool courtSaved = saveArt(drawCourtArt(), directory + "/" + kBackgroundFile);
    return ballSaved && courtSaved;
}

// The largest icon a desktop asks for.
const std::uint64_t kLargestIcon = 1024;

bool writeIcons(const std::string& directory, const std::vector<int>& sizes) {
    bool allSaved = true;
    for (int size : sizes) {
        const std::string path = directory + "/volley-" + std::to_string(size) + ".png";
        // saveArt is called before the && so that one failed icon does not stop the others: with
        // sizes 16 and 48, if 16 fails, 48 is still written and the result is false.
        allSaved = saveArt(drawIconArt(size), path) && allSaved;
    }
    return allSaved;
}

const char* const kUsage = "usage: %s DIRECTORY\n       %s --icons DIRECTORY SIZE...\n";

void printHelp() {
    std::printf(kUsage, kProgram, kProgram);
    std::printf("Draws the game's images, %s and %s, into DIRECTORY, or the\n"
                "desktop icons volley-SIZE.png at each SIZE in pixels, from 1 to %d.\n"
                "DIRECTORY must exist.\n",
                kBallFile, kBackgroundFile, static_cast<int>(kLargestIcon));
}

// Prints the usage to stderr and gives 2, the status for a bad command line.
int usage() {
    std::fprintf(stderr, kUsage, kProgram, kProgram);
    return 2;
}

struct Job {
    const char* directory = nullptr;
    bool icons = false;
    std::vector<int> sizes;
};

Request refuse(const char* what, const char* value, const char* reason) {
    refuseValue(kProgram, what, value, reason);
    usage();
    return Request::Refused;
}

// Accepts either exactly one DIRECTORY, or --icons, a DIRECTORY and at least one SIZE: "--icons
// out 16 48" gives argc 5, directory argv[2] and sizes {16, 48}. Every size is checked before the
// directory is looked at.
Request readCommandLine(int argc, char** argv, Job& job) {
    if (asksForHelp(argc, argv)) return Request::Help;
    job.icons = argc >= 2 && std::strcmp(argv[1], "--icons") == 0;
    if (job.icons ? argc < 4 : argc != 2) {
        usage();
        return Request::Refused;
    }
    job.directory = argv[job.icons ? 2 : 1];
    // Only in the plain form is a leading '-' refused, since it is more likely an option that was
    // misspelt.
    if (!job.icons && job.directory[0] == '-') {
        return refuse("unknown option", job.directory, "a folder named so is given as ./NAME");
    }
    for (int i = 3; job.icons && i < argc; ++i) {
        std::uint64_t size = 0;
        if (!parseWholeNumber(argv[i], 1, kLargestIcon, size)) {
            return refuse("SIZE", argv[i], "an icon size is a whole number from 1 to 1024");
        }
        job.sizes.push_back(static_cast<int>(size));
    }
    const std::string problem = outputFolderProblem(job.directory);
    // An empty problem string means the folder can be written to.
    return problem.empty() ? Request::Run : refuse("DIRECTORY", job.directory, problem.c_str());
}

}  // namespace

// The command line is read before Allegro starts, so a bad or help request never starts the
// library; any unwritten image makes the exit status 1.
int main(int argc, char** argv) {
    StandardStreams streams;
    if (!holdClosedStandardStreams(streams)) return 1;
    Job job;
    int status = 0;
    if (doneReading(readCommandLine(argc, argv, job), printHelp, status)) return status;
    if (!startLibrary(Screen::Headless, kProgram)) return 1;
    const bool written = job.icons ? writeIcons(job.directory, job.sizes) : writeDataFiles(job.directory);
    return written ? 0 : 1;
}
