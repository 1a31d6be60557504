#include <allegro5/allegro_font.h>
#include <allegro5/allegro_ttf.h>

#include <cmath>
#include <memory>
#include <new>
#include <unordered_map>
#include <vector>

#include <stb_truetype.h>

#include "bitmap.h"
#include "fault.h"
#include "file.h"
#include "raster.h"

namespace {

struct BitmapDeleter {
    void operator()(ALLEGRO_BITMAP* bitmap) const { al_destroy_bitmap(bitmap); }
};

// A glyph as drawn: its coverage as white of that alpha, placed from the pen
// on the baseline, and how far the pen then moves.
struct Glyph {
    std::unique_ptr<ALLEGRO_BITMAP, BitmapDeleter> image;  // null for a blank glyph
    int left = 0, top = 0;
    int advance = 0;
};

uint32_t big32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

// stb_truetype trusts the file's offsets: every table it may read must lie
// wholly inside the bytes, or a file cut short would be read past its end.
bool tablesInside(const std::vector<uint8_t>& data) {
    if (data.size() < 12) return false;
    const size_t count = static_cast<size_t>(data[4] << 8 | data[5]);
    if (count == 0 || data.size() < 12 + 16 * count) return false;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* record = data.data() + 12 + 16 * i;
        const uint64_t offset = big32(record + 8), length = big32(record + 12);
        if (offset + length > data.size()) return false;
    }
    return true;
}

// The next character of UTF-8 text; a broken sequence reads as one '?'.
int nextCodepoint(const unsigned char*& s) {
    const int lead = *s++;
    if (lead < 0x80) return lead;
    int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
    if (extra < 0) return '?';
    int code = lead & (0x3F >> extra);
    for (; extra > 0; --extra) {
        if ((*s & 0xC0) != 0x80) return '?';
        code = code << 6 | (*s++ & 0x3F);
    }
    return code;
}

}  // namespace

struct ALLEGRO_FONT {
    std::vector<uint8_t> data;
    stbtt_fontinfo info{};
    float scale = 0.0f;
    int ascent = 0, lineHeight = 0;
    std::unordered_map<int, Glyph> glyphs;

    const Glyph& glyph(int codepoint);
};

// Rendered once, the first time the character is drawn or measured.
const Glyph& ALLEGRO_FONT::glyph(int codepoint) {
    auto found = glyphs.find(codepoint);
    if (found != glyphs.end()) return found->second;
    Glyph& made = glyphs[codepoint];
    const int index = stbtt_FindGlyphIndex(&info, codepoint);
    if (index == 0) return made;  // not in the font: nothing drawn, no width
    int advance = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(&info, index, &advance, &bearing);
    // The advance in 64ths of a pixel, rounded, then to the nearest pixel: a
    // glyph whose advance lies just under a half rounds up.
    const long sixtyFourths = std::lround(static_cast<double>(advance) * scale * 64.0);
    made.advance = static_cast<int>((sixtyFourths + 32) >> 6);
    int x0, y0, x1, y1;
    stbtt_GetGlyphBitmapBox(&info, index, scale, scale, &x0, &y0, &x1, &y1);
    if (x1 <= x0 || y1 <= y0) return made;
    made.image.reset(runtime::newBitmap(x1 - x0, y1 - y0));
    if (!made.image) return made;
    std::vector<unsigned char> coverage(static_cast<size_t>(x1 - x0) * (y1 - y0));
    stbtt_MakeGlyphBitmap(&info, coverage.data(), x1 - x0, y1 - y0, x1 - x0, scale, scale, index);
    uint8_t* pixel = made.image->pixels.data();
    for (unsigned char alpha : coverage) {
        pixel[0] = pixel[1] = pixel[2] = 255;
        pixel[3] = alpha;
        pixel += 4;
    }
    runtime::markAllDrawn(made.image.get());
    made.left = x0;
    made.top = y0;
    return made;
}

bool al_init_font_addon() { return true; }
bool al_init_ttf_addon() { return true; }

// A positive size is the em square in pixels, a negative one the height of
// the font's tallest glyphs.
ALLEGRO_FONT* al_load_font(const char* filename, int size, int) {
    if (size == 0) return nullptr;
    std::unique_ptr<ALLEGRO_FONT> font(new (std::nothrow) ALLEGRO_FONT);
    if (!font || !runtime::readWholeFile(filename, font->data) || !tablesInside(font->data)) {
        return nullptr;
    }
    if (!stbtt_InitFont(&font->info, font->data.data(), 0)) return nullptr;
    font->scale = size > 0 ? stbtt_ScaleForMappingEmToPixels(&font->info, static_cast<float>(size))
                           : stbtt_ScaleForPixelHeight(&font->info, static_cast<float>(-size));
    int ascent, descent, gap;
    stbtt_GetFontVMetrics(&font->info, &ascent, &descent, &gap);
    font->ascent = static_cast<int>(std::ceil(ascent * font->scale));
    font->lineHeight = static_cast<int>(std::lround((ascent - descent + gap) * font->scale));
    return font.release();
}

void al_destroy_font(ALLEGRO_FONT* font) { delete font; }

int al_get_font_line_height(const ALLEGRO_FONT* font) { return font->lineHeight; }

int al_get_font_ascent(const ALLEGRO_FONT* font) { return font->ascent; }

int al_get_text_width(const ALLEGRO_FONT* font, const char* text) {
    ALLEGRO_FONT* cache = const_cast<ALLEGRO_FONT*>(font);  // measuring fills the glyph cache
    int width = 0;
    for (const unsigned char* s = reinterpret_cast<const unsigned char*>(text); *s;) {
        width += cache->glyph(nextCodepoint(s)).advance;
    }
    return width;
}

void al_draw_text(const ALLEGRO_FONT* font, ALLEGRO_COLOR colour, float x, float y, int flags,
                  const char* text) {
    if (runtime::leaveOut(runtime::DrawKind::Text, nullptr, colour)) return;
    ALLEGRO_FONT* cache = const_cast<ALLEGRO_FONT*>(font);
    if (flags & ALLEGRO_ALIGN_RIGHT) x -= static_cast<float>(al_get_text_width(font, text));
    const float baseline = y + static_cast<float>(font->ascent);
    int pen = 0;
    for (const unsigned char* s = reinterpret_cast<const unsigned char*>(text); *s;) {
        const Glyph& glyph = cache->glyph(nextCodepoint(s));
        if (glyph.image) {
            runtime::drawTranslated(glyph.image.get(), colour, x + static_cast<float>(pen + glyph.left),
                                    baseline + static_cast<float>(glyph.top));
        }
        pen += glyph.advance;
    }
}
