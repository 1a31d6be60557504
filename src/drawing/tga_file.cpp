#include "drawing/tga_file.h"

#include <algorithm>

namespace drawing {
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

const unsigned char kRunLengthBit = 8;  // image types 9 to 11 are 1 to 3 run-length coded
const unsigned char kRunPacket = 0x80;  // else a raw packet; the low 7 bits are the count less one
const unsigned char kPacketCount = 0x7f;

int word(const unsigned char* bytes, std::size_t at) { return bytes[at] | bytes[at + 1] << 8; }

int bytesFor(int bits) { return (bits + 7) / 8; }

bool knownImageType(unsigned char type) {
    const unsigned char plain = type & ~kRunLengthBit;
    return plain >= 1 && plain <= 3;  // colour-mapped, true colour, grey
}

bool knownPixelDepth(int bits) {
    return bits == 8 || bits == 15 || bits == 16 || bits == 24 || bits == 32;
}

bool runLengthPixelsComplete(const unsigned char* bytes, std::size_t size, const TgaLayout& layout) {
    const std::uint64_t pixels = std::uint64_t(layout.width) * std::uint64_t(layout.height);
    const std::size_t pixelBytes = static_cast<std::size_t>(layout.bytesPerPixel);
    std::uint64_t done = 0;
    std::size_t at = layout.pixelStart;
    while (done < pixels) {
        if (at >= size) return false;
        const unsigned char packet = bytes[at++];
        const std::uint64_t count = (packet & kPacketCount) + 1u;
        const std::uint64_t stored = (packet & kRunPacket) ? 1 : std::min(count, pixels - done);
        if ((size - at) / pixelBytes < stored) return false;
        at += static_cast<std::size_t>(stored) * pixelBytes;
        done += count;
    }
    return true;
}

}  // namespace

bool readTgaLayout(const unsigned char* bytes, std::size_t size, TgaLayout& layout) {
    if (size < kTgaHeaderBytes) return false;
    const unsigned char type = bytes[kImageType];
    const int pixelBits = bytes[kPixelBits];
    const unsigned char mapType = bytes[kColourMapType];
    if (!knownImageType(type) || !knownPixelDepth(pixelBits) || mapType > 1) return false;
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

bool tgaPixelsComplete(const unsigned char* bytes, std::size_t size, const TgaLayout& layout) {
    if (layout.runLength) return runLengthPixelsComplete(bytes, size, layout);
    const std::uint64_t pixelBytes =
        std::uint64_t(layout.width) * std::uint64_t(layout.height) * std::uint64_t(layout.bytesPerPixel);
    return layout.pixelStart <= size && size - layout.pixelStart >= pixelBytes;
}

}  // namespace drawing
