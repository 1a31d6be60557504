#include "drawing/loading.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

namespace drawing {
namespace {

// A line the game writes, to measure a font by.
const char* const kSampleText = "Player 1: 0";

bool sizeAllowed(int width, int height) {
    return width > 0 && height > 0 && width <= kLargestImageSide && height <= kLargestImageSide;
}

bool endsWith(const char* text, const char* ending) {
    const size_t length = std::strlen(text), endingLength = std::strlen(ending);
    return length >= endingLength && std::strcmp(text + length - endingLength, ending) == 0;
}

// The width and height a TGA file's 18-byte header gives, little-endian at
// bytes 12 and 14. False when the header cannot be read.
bool readTgaSize(const char* file, int& width, int& height) {
    std::FILE* in = std::fopen(file, "rb");
    if (!in) return false;
    unsigned char header[18];
    const bool read = std::fread(header, 1, sizeof header, in) == sizeof header;
    std::fclose(in);
    if (!read) return false;
    width = header[12] | header[13] << 8;
    height = header[14] | header[15] << 8;
    return true;
}

}  // namespace

bool isRegularFile(const char* file) {
    struct stat status;
    return stat(file, &status) == 0 && S_ISREG(status.st_mode);
}

BitmapPtr loadImage(const char* file) {
    if (!isRegularFile(file)) return nullptr;
    int width = 0, height = 0;
    if (endsWith(file, ".tga") && (!readTgaSize(file, width, height) || !sizeAllowed(width, height))) {
        return nullptr;
    }
    BitmapPtr image(al_load_bitmap_flags(file, ALLEGRO_NO_PREMULTIPLIED_ALPHA));
    if (image && !sizeAllowed(al_get_bitmap_width(image.get()), al_get_bitmap_height(image.get()))) {
        return nullptr;
    }
    return image;
}

FontPtr loadFont(const char* file, int size) {
    if (!isRegularFile(file)) return nullptr;
    FontPtr font(al_load_font(file, size, ALLEGRO_NO_PREMULTIPLIED_ALPHA));
    if (font && (al_get_text_width(font.get(), kSampleText) <= 0 ||
                 al_get_font_line_height(font.get()) <= 0)) {
        return nullptr;
    }
    return font;
}

}  // namespace drawing
