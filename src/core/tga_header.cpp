/*
 * Reads the fixed 18-byte TGA header into a TgaLayout. Image type, pixel depth and colour-map type
 * are checked first, and the layout is written only when all three pass, so it is untouched on a
 * false return.
 */
#include "core/tga_header.h"

namespace {

// Header fields: little-endian, at fixed offsets.
const std::size_t kIdLength = 0;
const std::size_t kColourMapType = 1;
const std::size_t kImageType = 2;
const std::size_t kColourMapLength = 5;
const std::size_t kColourMapEntryBits = 7;
const std::size_t kWidth = 12;
const std::size_t kHeight = 14;
const std::size_t kPixelBits = 16;

// Clearing this bit maps a run-length type onto its plain one: type 10 & ~8 gives 2, true colour.
const unsigned char kRunLengthBit = 8;  // image types 9 to 11 are 1 to 3 run-length coded

int word(const unsigned char* bytes, std::size_t at) { return bytes[at] | bytes[at + 1] << 8; }

// Rounds up to whole bytes, so 15 bits take 2.
int bytesFor(int bits) { return (bits + 7) / 8; }

bool knownImageType(unsigned char type) {
    const unsigned char plain = type & ~kRunLengthBit;
    return plain >= 1 && plain <= 3;  // colour-mapped, true colour, grey
}

bool knownPixelDepth(int bits) {
    return bits == 8 || bits == 15 || bits == 16 || bits == 24 || bits == 32;
}

}  // namespace

bool readTgaLayout(const unsigned char* bytes, std::size_t size, TgaLayout& layout) {
    if (size < kTgaHeaderBytes) return false;
    const unsigned char type = bytes[kImageType];
    const int pixelBits = bytes[kPixelBits];
    const unsigned char mapType = bytes[kColourMapType];
    if (!knownImageType(type) || !knownPixelDepth(pixelBits) || mapType > 1) return false;
    // A colour map lies before the pixels only for map type 1: 256 entries of 24 bits add 768
    // bytes.
    const std::size_t mapBytes =
        mapType == 1 ? std::size_t(word(bytes, kColourMapLength)) * bytesFor(bytes[kColourMapEntryBits])
                     : 0;
    layout.width = word(bytes, kWidth);
    layout.height = word(bytes, kHeight);
    layout.bytesPerPixel = bytesFor(pixelBits);
    layout.runLength = (type & kRunLengthBit) != 0;
    layout.pixelStart = kTgaHeaderBytes + bytes[kIdLength] + mapBytes;
    return true;
}
