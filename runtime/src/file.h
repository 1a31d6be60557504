#pragma once

#include <cstdint>
#include <vector>

#include <allegro5/allegro.h>

// An open file: bytes in memory and a reading position.
struct ALLEGRO_FILE {
    const uint8_t* data = nullptr;
    int64_t size = 0;
    int64_t position = 0;
};

namespace runtime {

// The whole of a file; false when it cannot be read.
bool readWholeFile(const char* filename, std::vector<uint8_t>& bytes);

// The file name's extension, lower-cased, with its dot; "" without one.
void lowerExtension(const char* name, char (&extension)[8]);

}  // namespace runtime
