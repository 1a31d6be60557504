/*
 * Loads bitmaps from a path or from an open memory file, decoding only TGA and multiplying colour
 * by alpha unless the flag asks not to, and saves bitmaps as TGA or PNG. Extensions are compared
 * lower-cased, so ".TGA" loads as well.
 */
#include <allegro5/allegro_image.h>

#include <cstring>
#include <vector>

#include <stb_image_write.h>

#include "bitmap.h"
#include "file.h"
#include "tga.h"

namespace {

// Without the flag, loaded pixels are multiplied by their alpha, as the
// library's default blender expects.
void premultiplyUnlessAsked(ALLEGRO_BITMAP* bitmap, int flags) {
    if (!bitmap || (flags & ALLEGRO_NO_PREMULTIPLIED_ALPHA)) return;
    for (size_t i = 0; i < bitmap->pixels.size(); i += 4) {
        uint8_t* p = &bitmap->pixels[i];
        // Integer division rounds down: colour 200 at alpha 128 becomes 200 * 128 / 255 = 100.
        for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(p[c] * p[3] / 255);
    }
    runtime::markAllDrawn(bitmap);
}

ALLEGRO_BITMAP* decode(const uint8_t* bytes, size_t size, const char* extension, int flags) {
    // Any extension other than ".tga" gives null, whatever the bytes hold.
    if (std::strcmp(extension, ".tga") != 0) return nullptr;
    ALLEGRO_BITMAP* bitmap = runtime::decodeTga(bytes, size);
    premultiplyUnlessAsked(bitmap, flags);
    return bitmap;
}

}  // namespace

bool al_init_image_addon() { return true; }

ALLEGRO_BITMAP* al_load_bitmap_flags(const char* filename, int flags) {
    char extension[8];
    runtime::lowerExtension(filename, extension);
    std::vector<uint8_t> bytes;
    if (!runtime::readWholeFile(filename, bytes)) return nullptr;
    return decode(bytes.data(), bytes.size(), extension, flags);
}

ALLEGRO_BITMAP* al_load_bitmap_flags_f(ALLEGRO_FILE* file, const char* ident, int flags) {
    if (!file || !ident) return nullptr;
    char extension[8];
    runtime::lowerExtension(ident, extension);
    // Decodes from the current position to the end, then leaves the file at its end whether or not
    // decoding worked.
    const int64_t left = file->size - file->position;
    ALLEGRO_BITMAP* bitmap =
        decode(file->data + file->position, static_cast<size_t>(left), extension, flags);
    file->position = file->size;
    return bitmap;
}

bool al_save_bitmap(const char* filename, ALLEGRO_BITMAP* bitmap) {
    if (!filename || !bitmap) return false;
    // Called before any pixels are read out for writing.
    runtime::settleAll(bitmap);
    char extension[8];
    runtime::lowerExtension(filename, extension);
    if (std::strcmp(extension, ".tga") == 0) return runtime::writeTga(filename, bitmap);
    if (std::strcmp(extension, ".png") != 0) return false;
    // Four channels with a row stride of width * 4, written as stored, so a premultiplied bitmap
    // is saved premultiplied.
    return stbi_write_png(filename, bitmap->width, bitmap->height, 4, bitmap->pixels.data(),
                          bitmap->width * 4) != 0;
}
