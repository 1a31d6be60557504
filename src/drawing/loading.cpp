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

// The width and height a TGA file's 18-byte header gives, little-endian at
// bytes 12 and 14. False when there is no whole header.
bool readTgaSize(const std::vector<unsigned char>& bytes, int& width, int& height) {
    if (bytes.size() < 18) return false;
    width = bytes[12] | bytes[13] << 8;
    height = bytes[14] | bytes[15] << 8;
    return true;
}

// The whole of a regular file. Opened without waiting, so that a named pipe
// is refused rather than waited on.
bool readRegularFile(const char* file, std::vector<unsigned char>& bytes) {
    const int fd = open(file, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat status;
    bool read = fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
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

bool isRegularFile(const char* file) {
    struct stat status;
    return stat(file, &status) == 0 && S_ISREG(status.st_mode);
}

// The file is read whole and decoded from memory: Allegro's TGA reader takes
// the bytes one call at a time, which from a file costs most of the start-up.
BitmapPtr loadImage(const char* file) {
    std::vector<unsigned char> bytes;
    if (!readRegularFile(file, bytes)) return nullptr;
    int width = 0, height = 0;
    const char* extension = extensionOf(file);
    if (std::strcmp(extension, ".tga") == 0 &&
        (!readTgaSize(bytes, width, height) || !sizeAllowed(width, height))) {
        return nullptr;
    }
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
    if (!isRegularFile(file)) return nullptr;
    FontPtr font(al_load_font(file, size, ALLEGRO_NO_PREMULTIPLIED_ALPHA));
    if (font && (al_get_text_width(font.get(), kSampleText) <= 0 ||
                 al_get_font_line_height(font.get()) <= 0)) {
        return nullptr;
    }
    return font;
}

}  // namespace drawing
