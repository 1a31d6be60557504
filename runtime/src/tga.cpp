/*
 * Reads TGA files held in memory into new RGBA bitmaps and writes bitmaps out as TGA files.
 * decodeTga checks the header and skips the image id and any colour map. It turns away pixel
 * counts that the remaining bytes could not hold even at best compression. It then decodes plain
 * or run-length pixels from B, G, R (, A) into R, G, B, A and flips or mirrors rows to put the
 * origin at the top left. writeTga writes an 18-byte header and then each row with its bytes
 * swapped back.
 */
#include "tga.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "bitmap.h"

namespace runtime {
namespace {

const size_t kHeaderSize = 18;
const uint8_t kUncompressed = 2, kRunLength = 10;  // true-colour image types
const uint8_t kTopOrigin = 0x20, kRightOrigin = 0x10;  // descriptor bits
const size_t kLargestPixelCount = size_t(1) << 28;     // 1 GiB of RGBA

struct Header {
    size_t idLength;
    uint8_t colourMapType, imageType;
    size_t colourMapBytes;
    int width, height, bytesPerPixel;
    uint8_t descriptor;
};

// Two bytes, least significant first: 0x34, 0x12 give 0x1234.
int little16(const uint8_t* p) { return p[0] | p[1] << 8; }

bool readHeader(const uint8_t* b, size_t size, Header& h) {
    if (size < kHeaderSize) return false;
    h.idLength = b[0];
    h.colourMapType = b[1];
    h.imageType = b[2];
    // The colour map's length times its entry size, the entry bits rounded up to whole bytes: 256
    // entries of 15 bits take 512 bytes.
    h.colourMapBytes = h.colourMapType ? static_cast<size_t>(little16(b + 5)) * ((b[7] + 7) / 8) : 0;
    h.width = little16(b + 12);
    h.height = little16(b + 14);
    h.bytesPerPixel = b[16] / 8;
    h.descriptor = b[17];
    // Only 24 and 32 bits pass, so bytesPerPixel is 3 or 4.
    return (h.imageType == kUncompressed || h.imageType == kRunLength) &&
           (b[16] == 24 || b[16] == 32) && h.width > 0 && h.height > 0;
}

// Pixels arrive B, G, R (, A).
void storeTexel(const uint8_t* from, int bytesPerPixel, uint8_t* to) {
    to[0] = from[2];
    to[1] = from[1];
    to[2] = from[0];
    to[3] = bytesPerPixel == 4 ? from[3] : 255;
}

// Reads `count` pixels in file order into `out` (RGBA). False when the bytes
// run out first.
bool readPixels(const Header& h, const uint8_t* data, size_t size, uint8_t* out, size_t count) {
    const size_t bpp = static_cast<size_t>(h.bytesPerPixel);
    size_t at = 0, done = 0;
    if (h.imageType == kUncompressed) {
        // Compared by division, so count * bpp is never formed.
        if (size / bpp < count) return false;
        for (; done < count; ++done, at += bpp) storeTexel(data + at, h.bytesPerPixel, out + done * 4);
        return true;
    }
    while (done < count) {
        if (at >= size) return false;
        const uint8_t packet = data[at++];
        // The low seven bits hold the run less one: 0x85 is a repeated run of 6, 0x02 three
        // literal pixels.
        const size_t run = (packet & 0x7F) + 1u;
        // A packet running past the last pixel fails the decode.
        if (run > count - done) return false;
        if (packet & 0x80) {
            if (size - at < bpp) return false;
            for (size_t i = 0; i < run; ++i) storeTexel(data + at, h.bytesPerPixel, out + (done + i) * 4);
            // A repeated packet holds one pixel, stored run times.
            at += bpp;
        } else {
            if ((size - at) / bpp < run) return false;
            for (size_t i = 0; i < run; ++i, at += bpp) storeTexel(data + at, h.bytesPerPixel, out + (done + i) * 4);
        }
        done += run;
    }
    return true;
}

// The smallest number of bytes that can hold `count` pixels.
size_t leastBytesFor(const Header& h, size_t count) {
    const size_t bpp = static_cast<size_t>(h.bytesPerPixel);
    if (h.imageType == kUncompressed) return count * bpp;
    // For 300 pixels at 4 bytes, 3 packets of 5 bytes make 15 bytes.
    return (count + 127) / 128 * (1 + bpp);  // runs of 128, one value each
}

void flipRows(ALLEGRO_BITMAP* bitmap) {
    std::vector<uint8_t> swap(static_cast<size_t>(bitmap->width) * 4);
    // The middle row of an odd height stays where it is.
    for (int top = 0, bottom = bitmap->height - 1; top < bottom; ++top, --bottom) {
        std::copy(bitmap->row(top), bitmap->row(top) + swap.size(), swap.begin());
        std::copy(bitmap->row(bottom), bitmap->row(bottom) + swap.size(), bitmap->row(top));
        std::copy(swap.begin(), swap.end(), bitmap->row(bottom));
    }
}

void mirrorRows(ALLEGRO_BITMAP* bitmap) {
    for (int y = 0; y < bitmap->height; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(bitmap->row(y));
        // Each pixel is reversed as one 4-byte word, so its bytes stay in order.
        std::reverse(row, row + bitmap->width);
    }
}

}  // namespace

ALLEGRO_BITMAP* decodeTga(const uint8_t* bytes, size_t size) {
    Header h;
    if (!readHeader(bytes, size, h)) return nullptr;
    const size_t skip = kHeaderSize + h.idLength + h.colourMapBytes;
    // The id and colour map lengths can claim more than the file holds.
    if (size < skip) return nullptr;
    const size_t count = static_cast<size_t>(h.width) * static_cast<size_t>(h.height);
    // Width and height are at most 65535 each, so count fits; above the cap, or beyond what the
    // bytes left could encode, nothing is allocated.
    if (count > kLargestPixelCount || leastBytesFor(h, count) > size - skip) return nullptr;
    std::unique_ptr<ALLEGRO_BITMAP> bitmap(newBitmap(h.width, h.height));
    // Returning here frees the bitmap through the unique_ptr.
    if (!bitmap || !readPixels(h, bytes + skip, size - skip, bitmap->pixels.data(), count)) {
        return nullptr;
    }
    // Without the top-origin bit, rows are stored bottom first.
    if (!(h.descriptor & kTopOrigin)) flipRows(bitmap.get());
    if (h.descriptor & kRightOrigin) mirrorRows(bitmap.get());
    // The pixels were written directly, so the whole bitmap is marked drawn.
    markAllDrawn(bitmap.get());
    return bitmap.release();
}

bool writeTga(const char* filename, ALLEGRO_BITMAP* bitmap) {
    // The header holds width and height in 16 bits each.
    if (bitmap->width > 0xFFFF || bitmap->height > 0xFFFF) return false;
    std::FILE* file = std::fopen(filename, "wb");
    if (!file) return false;
    uint8_t header[kHeaderSize] = {};
    header[2] = kUncompressed;
    header[12] = static_cast<uint8_t>(bitmap->width);
    header[13] = static_cast<uint8_t>(bitmap->width >> 8);
    header[14] = static_cast<uint8_t>(bitmap->height);
    header[15] = static_cast<uint8_t>(bitmap->height >> 8);
    header[16] = 32;
    // Rows go out top first, matching this bit.
    header[17] = kTopOrigin | 8;  // eight bits of alpha
    bool ok = std::fwrite(header, 1, sizeof header, file) == sizeof header;
    std::vector<uint8_t> row(static_cast<size_t>(bitmap->width) * 4);
    for (int y = 0; ok && y < bitmap->height; ++y) {
        const uint8_t* from = bitmap->row(y);
        for (size_t i = 0; i < row.size(); i += 4) {
            row[i] = from[i + 2];
            row[i + 1] = from[i + 1];
            row[i + 2] = from[i];
            row[i + 3] = from[i + 3];
        }
        ok = std::fwrite(row.data(), 1, row.size(), file) == row.size();
    }
    // The file is closed even after a failed write, and a failing close also gives false.
    return std::fclose(file) == 0 && ok;
}

}  // namespace runtime
