/*
 * Decides whether a TGA file's bytes reach every pixel its layout claims, by walking the
 * run-length packet headers or by comparing the uncompressed length.
 */
#include "drawing/tga_file.h"

#include <algorithm>

namespace drawing {
namespace {

const unsigned char kRunPacket = 0x80;  // else a raw packet; the low 7 bits are the count less one
const unsigned char kPacketCount = 0x7f;

bool runLengthPixelsComplete(const unsigned char* bytes, std::size_t size, const TgaLayout& layout) {
    const std::uint64_t pixels = std::uint64_t(layout.width) * std::uint64_t(layout.height);
    const std::size_t pixelBytes = static_cast<std::size_t>(layout.bytesPerPixel);
    std::uint64_t done = 0;
    std::size_t at = layout.pixelStart;
    while (done < pixels) {
        if (at >= size) return false;
        const unsigned char packet = bytes[at++];
        const std::uint64_t count = (packet & kPacketCount) + 1u;
        // A run packet stores one pixel for its whole count; a raw packet stores only the pixels
        // still owed, so an overlong last packet needs no more bytes.
        const std::uint64_t stored = (packet & kRunPacket) ? 1 : std::min(count, pixels - done);
        // Divided, not multiplied, so the comparison cannot overflow.
        if ((size - at) / pixelBytes < stored) return false;
        at += static_cast<std::size_t>(stored) * pixelBytes;
        done += count;
    }
    return true;
}

}  // namespace

bool tgaPixelsComplete(const unsigned char* bytes, std::size_t size, const TgaLayout& layout) {
    if (layout.runLength) return runLengthPixelsComplete(bytes, size, layout);
    const std::uint64_t pixelBytes =
        std::uint64_t(layout.width) * std::uint64_t(layout.height) * std::uint64_t(layout.bytesPerPixel);
    // pixelStart is checked first so the subtraction cannot wrap.
    return layout.pixelStart <= size && size - layout.pixelStart >= pixelBytes;
}

}  // namespace drawing
