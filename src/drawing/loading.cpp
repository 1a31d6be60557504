#include "drawing/loading.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include <allegro5/allegro_memfile.h>

namespace drawing {
namespace {

// A line the game writes, to measure a font by.
const char* const kSampleText = "Player 1: 0";

bool sizeAllowed(int width, int height) {
    return width > 0 && height > 0 && width <= kLargestImageSide && height <= kLargestImageSide;
}

// Whether a TGA file's bytes hold an image of a size the game takes, with all
// of its pixels.
bool tgaBytesUsable(const std::vector<unsigned char>& bytes) {
    TgaLayout layout;
    return readTgaLayout(bytes.data(), bytes.size(), layout) &&
           sizeAllowed(layout.width, layout.height) &&
           tgaPixelsComplete(bytes.data(), bytes.size(), layout);
}

bool isRegularWithin(const struct stat& status, std::uint64_t largest) {
    return S_ISREG(status.st_mode) && status.st_size >= 0 &&
           static_cast<std::uint64_t>(status.st_size) <= largest;
}

// The whole of a regular file no larger than `largest`, measured before
// anything is allocated. Opened without waiting, so that a named pipe is
// refused rather than waited on.
bool readDataFile(const char* file, std::uint64_t largest, std::vector<unsigned char>& bytes) {
    const int fd = open(file, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat status;
    bool read = fstat(fd, &status) == 0 && isRegularWithin(status, largest);
    if (read) {
        bytes.resize(static_cast<size_t>(status.st_size));
        size_t done = 0;
        while (read && done < bytes.size()) {
            const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (got > 0) {
                done += static_cast<size_t>(got);
            } else if (!(got < 0 && errno == EINTR)) {
                read = false;
            }
        }
    }
    close(fd);
    return read;
}

// The file name's extension with its dot, which tells Allegro the format.
const char* extensionOf(const char* file) {
    const char* dot = std::strrchr(file, '.');
    return dot ? dot : "";
}

}  // namespace

bool isDataFile(const char* file, std::uint64_t largest) {
    struct stat status;
    return stat(file, &status) == 0 && isRegularWithin(status, largest);
}

// The file is read whole and decoded from memory: Allegro's TGA reader takes
// the bytes one call at a time, which from a file costs most of the start-up.
BitmapPtr loadImage(const char* file) {
    std::vector<unsigned char> bytes;
    if (!readDataFile(file, kLargestImageFile, bytes)) return nullptr;
    const char* extension = extensionOf(file);
    if (std::strcmp(extension, ".tga") == 0 && !tgaBytesUsable(bytes)) return nullptr;
    ALLEGRO_FILE* memory = al_open_memfile(bytes.data(), static_cast<int64_t>(bytes.size()), "r");
    if (!memory) return nullptr;
    BitmapPtr image(al_load_bitmap_flags_f(memory, extension, ALLEGRO_NO_PREMULTIPLIED_ALPHA));
    al_fclose(memory);
    if (image && !sizeAllowed(al_get_bitmap_width(image.get()), al_get_bitmap_height(image.get()))) {
        return nullptr;
    }
    return image;
}

FontPtr loadFont(const char* file, int size) {
    if (!isDataFile(file, kLargestFontFile)) return nullptr;
    FontPtr font(al_load_font(file, size, ALLEGRO_NO_PREMULTIPLIED_ALPHA));
    if (font && (al_get_text_width(font.get(), kSampleText) <= 0 ||
                 al_get_font_line_height(font.get()) <= 0)) {
        return nullptr;
    }
    return font;
}

}  // namespace drawing
