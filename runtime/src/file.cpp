/*
 * Reads files whole into memory, gives image loading a lower-cased extension to choose a decoder,
 * and opens memory as a read-only file.
 */
#include "file.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>

#include <allegro5/allegro_memfile.h>

namespace runtime {

bool readWholeFile(const char* filename, std::vector<uint8_t>& bytes) {
    std::FILE* file = std::fopen(filename, "rb");
    if (!file) return false;
    bytes.clear();
    uint8_t block[1 << 16];
    bool ok = true;
    for (;;) {
        const size_t got = std::fread(block, 1, sizeof block, file);
        // If growing the vector throws, bytes keep what was read so far and false is returned.
        try {
            bytes.insert(bytes.end(), block, block + got);
        } catch (const std::bad_alloc&) {
            ok = false;
            break;
        }
        // A short read ends the loop: a 70000-byte file gives 65536 bytes, then 4464, and succeeds
        // unless the stream reports an error.
        if (got < sizeof block) {
            ok = !std::ferror(file);
            break;
        }
    }
    std::fclose(file);
    return ok;
}

void lowerExtension(const char* name, char (&extension)[8]) {
    extension[0] = '\0';
    const char* dot = name ? std::strrchr(name, '.') : nullptr;
    // The dot, up to six more characters and the terminator must fit in eight bytes; ".tga" fits,
    // while a longer extension reads as none.
    if (!dot || std::strlen(dot) >= sizeof extension) return;
    size_t i = 0;
    for (; dot[i]; ++i) extension[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(dot[i])));
    extension[i] = '\0';
}

}  // namespace runtime

ALLEGRO_FILE* al_open_memfile(void* memory, int64_t size, const char* mode) {
    // Only modes containing 'r' are taken; the file keeps a pointer to the memory, so the memory
    // must outlive it.
    if (!memory || size < 0 || !mode || std::strchr(mode, 'r') == nullptr) return nullptr;
    ALLEGRO_FILE* file = new (std::nothrow) ALLEGRO_FILE;
    if (!file) return nullptr;
    file->data = static_cast<const uint8_t*>(memory);
    file->size = size;
    return file;
}

// Deletes only the handle, not the memory it reads from.
bool al_fclose(ALLEGRO_FILE* file) {
    delete file;
    return true;
}
