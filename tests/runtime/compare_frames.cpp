// Compares two directories of frames of the same names, pixel by pixel:
//   runtime-compare-frames EXPECTED_DIR ACTUAL_DIR LARGEST_DIFFERENCE MOST_CHANGED
// A pixel's difference is the largest of its channels'. Every frame must have
// no pixel differing by more than LARGEST_DIFFERENCE, and at most MOST_CHANGED
// pixels differing at all beyond kUnseen. Prints each frame's figures and
// exits 1 when a frame breaks the tolerance, 2 on bad input.
#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <stb_image.h>

namespace {

// Differences this small cannot be seen and come from rounding alone.
const int kUnseen = 8;

struct Image {
    int width = 0, height = 0;
    std::unique_ptr<unsigned char, void (*)(void*)> pixels{nullptr, stbi_image_free};
};

bool load(const std::string& path, Image& image) {
    int channels = 0;
    image.pixels.reset(stbi_load(path.c_str(), &image.width, &image.height, &channels, 4));
    return image.pixels != nullptr;
}

std::vector<std::string> framesIn(const char* directory) {
    std::vector<std::string> names;
    DIR* dir = opendir(directory);
    if (!dir) return names;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0) names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

struct Difference {
    int largest = 0;
    long changed = 0;
    int firstX = -1, firstY = -1;  // the first pixel beyond kUnseen
};

Difference compare(const Image& a, const Image& b) {
    Difference d;
    const unsigned char* p = a.pixels.get();
    const unsigned char* q = b.pixels.get();
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x, p += 4, q += 4) {
            int pixel = 0;
            for (int c = 0; c < 4; ++c) pixel = std::max(pixel, std::abs(p[c] - q[c]));
            d.largest = std::max(d.largest, pixel);
            if (pixel > kUnseen) {
                if (d.changed++ == 0) d.firstX = x, d.firstY = y;
            }
        }
    }
    return d;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s EXPECTED_DIR ACTUAL_DIR LARGEST_DIFFERENCE MOST_CHANGED\n", argv[0]);
        return 2;
    }
    const int largestAllowed = std::atoi(argv[3]);
    const long mostChanged = std::atol(argv[4]);
    const std::vector<std::string> names = framesIn(argv[1]);
    if (names.empty()) {
        std::fprintf(stderr, "%s: no frames in %s\n", argv[0], argv[1]);
        return 2;
    }
    int broken = 0, worstLargest = 0;
    long worstChanged = 0;
    for (const std::string& name : names) {
        Image expected, actual;
        if (!load(std::string(argv[1]) + "/" + name, expected) ||
            !load(std::string(argv[2]) + "/" + name, actual)) {
            std::printf("%s: missing or unreadable\n", name.c_str());
            ++broken;
            continue;
        }
        if (expected.width != actual.width || expected.height != actual.height) {
            std::printf("%s: %d x %d against %d x %d\n", name.c_str(), expected.width,
                        expected.height, actual.width, actual.height);
            ++broken;
            continue;
        }
        const Difference d = compare(expected, actual);
        worstLargest = std::max(worstLargest, d.largest);
        worstChanged = std::max(worstChanged, d.changed);
        if (d.largest > largestAllowed || d.changed > mostChanged) {
            std::printf("%s: largest difference %d, %ld pixels differ by more than %d (first at %d, %d)\n",
                        name.c_str(), d.largest, d.changed, kUnseen, d.firstX, d.firstY);
            ++broken;
        }
    }
    std::printf("%zu frames: largest difference %d (allowed %d), at most %ld pixels changed "
                "(allowed %ld), %d frames out of tolerance\n",
                names.size(), worstLargest, largestAllowed, worstChanged, mostChanged, broken);
    return broken ? 1 : 0;
}
