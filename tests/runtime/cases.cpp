// Small drawings, one per case, each saved as DIR/GROUP-NAME.png:
//   runtime-cases FONT DIR
// Built on Allegro and on our runtime alike; a test compares the two sets of
// pixels. Group "exact" must match to the level, group "text" within the
// tolerance of letters rendered by another rasteriser.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <allegro5/allegro.h>
#include <allegro5/allegro_font.h>
#include <allegro5/allegro_image.h>
#include <allegro5/allegro_memfile.h>
#include <allegro5/allegro_primitives.h>
#include <allegro5/allegro_ttf.h>

namespace {

std::string outDir;
int failures = 0;

// A null bitmap counts as a failure here as well, so callers can pass the result of creating or
// loading a bitmap straight in without checking it first.
void save(const char* name, ALLEGRO_BITMAP* bitmap) {
    const std::string path = outDir + "/" + name + ".png";
    if (!bitmap || !al_save_bitmap(path.c_str(), bitmap)) {
        std::fprintf(stderr, "runtime-cases: cannot make or save %s\n", path.c_str());
        ++failures;
    }
}

// A bitmap of every mix of colour and alpha along its rows and columns.
ALLEGRO_BITMAP* gradient(int width, int height, int seed) {
    // Creates the bitmap with the flags main set, so it is a memory bitmap, and leaves it as the
    // drawing target; callers such as blendCases rely on this and draw onto the new bitmap next
    // without setting the target again.
    ALLEGRO_BITMAP* bitmap = al_create_bitmap(width, height);
    al_set_target_bitmap(bitmap);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The seed shifts the whole pattern, so each caller's picture differs; for example, x
            // 1, y 2 and seed 5 give v 38, red 114 and green 250.
            const int v = x * 7 + y * 13 + seed;
            // Blue climbs across the columns but stays below 255, since x never reaches width;
            // alpha runs from 0 on the top row to 255 on the bottom row through height - 1, and
            // every caller passes a height above 1.
            al_put_pixel(x, y, al_map_rgba((v * 3) & 255, (v * 5 + 60) & 255, (x * 255) / width,
                                           (y * 255) / (height - 1)));
        }
    }
    return bitmap;
}

// Like gradient, this leaves the new bitmap as the drawing target.
ALLEGRO_BITMAP* canvas(int width, int height, ALLEGRO_COLOR ground) {
    ALLEGRO_BITMAP* bitmap = al_create_bitmap(width, height);
    al_set_target_bitmap(bitmap);
    al_clear_to_color(ground);
    return bitmap;
}

// The six ints are the arguments of al_set_separate_blender in order: the colour operation and
// factors, then the alpha operation and factors.
struct BlendCase {
    const char* name;
    int op, src, dst, alphaOp, alphaSrc, alphaDst;
};

// Each blender the game and its tools use, and the plain ones, with a
// translucent tint over a translucent ground.
void blendCases() {
    // Each name becomes the saved file's name, and its "exact" prefix puts the frame in the group
    // that must match to the level.
    const BlendCase cases[] = {
        {"exact-blend-alpha", ALLEGRO_ADD, ALLEGRO_ALPHA, ALLEGRO_INVERSE_ALPHA, ALLEGRO_ADD, ALLEGRO_ALPHA, ALLEGRO_INVERSE_ALPHA},
        {"exact-blend-sprite", ALLEGRO_ADD, ALLEGRO_ALPHA, ALLEGRO_INVERSE_ALPHA, ALLEGRO_ADD, ALLEGRO_ONE, ALLEGRO_INVERSE_ALPHA},
        {"exact-blend-premultiplied", ALLEGRO_ADD, ALLEGRO_ONE, ALLEGRO_INVERSE_ALPHA, ALLEGRO_ADD, ALLEGRO_ONE, ALLEGRO_INVERSE_ALPHA},
        {"exact-blend-copy", ALLEGRO_ADD, ALLEGRO_ONE, ALLEGRO_ZERO, ALLEGRO_ADD, ALLEGRO_ONE, ALLEGRO_ZERO},
        {"exact-blend-add", ALLEGRO_ADD, ALLEGRO_ONE, ALLEGRO_ONE, ALLEGRO_ADD, ALLEGRO_ONE, ALLEGRO_ONE},
        {"exact-blend-alpha-zero", ALLEGRO_ADD, ALLEGRO_ALPHA, ALLEGRO_ZERO, ALLEGRO_ADD, ALLEGRO_ZERO, ALLEGRO_ONE},
    };
    // Three strengths of tint: opaque white, which draws the source unchanged, then half
    // translucent and faint coloured tints.
    const ALLEGRO_COLOR tints[] = {al_map_rgba(255, 255, 255, 255), al_map_rgba(200, 150, 100, 128),
                                   al_map_rgba(255, 255, 200, 37)};
    // Drawn three times at x 2, 68 and 134, the 64-wide source ends at 198 and fits in the
    // 200-wide target.
    ALLEGRO_BITMAP* source = gradient(64, 64, 5);
    for (const BlendCase& c : cases) {
        // The ground is itself translucent, because gradient's alpha rises row by row, so the
        // alpha half of each blender shows.
        ALLEGRO_BITMAP* target = gradient(200, 64, 91);
        al_set_separate_blender(c.op, c.src, c.dst, c.alphaOp, c.alphaSrc, c.alphaDst);
        for (int i = 0; i < 3; ++i) al_draw_tinted_bitmap(source, tints[i], 2.0f + 66.0f * i, 0.0f, 0);
        // The blender persists across calls, so this puts back Allegro's default before the next
        // case or the next group of cases.
        al_set_blender(ALLEGRO_ADD, ALLEGRO_ONE, ALLEGRO_INVERSE_ALPHA);
        save(c.name, target);
        al_destroy_bitmap(target);
    }
    al_destroy_bitmap(source);
}

// An opaque picture larger than a court's worth of table, under grey tints
// of every strength, as the court is laid each tick; and positions between
// pixels.
void translatedCases() {
    ALLEGRO_BITMAP* court = gradient(320, 240, 3);
    al_set_target_bitmap(court);
    al_set_blender(ALLEGRO_ADD, ALLEGRO_ONE, ALLEGRO_ZERO);
    al_draw_filled_rectangle(0, 0, 320, 240, al_map_rgba(0, 0, 0, 255));
    al_set_blender(ALLEGRO_ADD, ALLEGRO_ALPHA, ALLEGRO_INVERSE_ALPHA);
    al_draw_filled_rectangle(0, 0, 320, 240, al_map_rgba(30, 90, 160, 255));
    // Only the top 120 rows of this source keep the gradient's translucency; the bottom half is
    // then overwritten opaque.
    ALLEGRO_BITMAP* source = gradient(320, 240, 17);
    al_set_target_bitmap(source);
    al_set_blender(ALLEGRO_ADD, ALLEGRO_ONE, ALLEGRO_ZERO);
    al_draw_filled_rectangle(0, 120, 320, 240, al_map_rgba(250, 20, 130, 255));  // opaque half
    // gradient makes this the target, so the five tinted draws below land on it.
    ALLEGRO_BITMAP* target = gradient(320, 240, 40);
    al_set_blender(ALLEGRO_ADD, ALLEGRO_ALPHA, ALLEGRO_INVERSE_ALPHA);
    // All five draws go at the same place, each blending over the last, from an almost invisible
    // tint to an almost opaque one, so rounding at both extremes builds up.
    for (int alpha : {1, 9, 77, 128, 254}) al_draw_tinted_bitmap(source, al_map_rgba(255, 255, 255, alpha), 0, 0, 0);
    save("exact-court-fade", target);
    al_destroy_bitmap(target);

    // The second canvas call leaves row as the target that the dots are drawn on.
    ALLEGRO_BITMAP* dot = canvas(3, 2, al_map_rgba(240, 200, 10, 200));
    ALLEGRO_BITMAP* row = canvas(64, 16, al_map_rgba(0, 0, 40, 255));
    // The offsets sit on both sides of the half pixel, where rounding turns the other way, and two
    // of them are negative.
    const float offsets[] = {0.0f, 0.3f, 0.49f, 0.5f, 0.51f, 0.99f, -0.5f, -0.51f};
    // Dot i goes at x 4 + 7i plus its offset, so the eighth lands near x 53 and all of them fit in
    // the 64-wide row.
    for (int i = 0; i < 8; ++i) al_draw_tinted_bitmap(dot, al_map_rgba(255, 255, 255, 255), 4.0f + 7 * i + offsets[i], 4.0f + offsets[i], 0);
    // The 3 x 2 dot spans x -1.5 to 1.5 and y 14.7 to 16.7 on a 16-row bitmap, so both its left
    // and bottom edges are clipped.
    al_draw_bitmap(dot, -1.5f, 14.7f, 0);  // partly outside
    save("exact-translate-between-pixels", row);
    al_destroy_bitmap(row);
    al_destroy_bitmap(dot);
    al_destroy_bitmap(source);
    al_destroy_bitmap(court);
}

void rotatedCases() {
    ALLEGRO_BITMAP* sprite = gradient(41, 23, 9);
    // The angles include a negative one, a half turn and 12.34, which is more than a full turn, so
    // the angle must wrap.
    const float angles[] = {0.0f, 0.3f, 1.7f, -2.9f, 3.14159265f, 12.34f};
    char name[64];
    for (float angle : angles) {
        ALLEGRO_BITMAP* target = gradient(80, 80, 2);
        al_set_blender(ALLEGRO_ADD, ALLEGRO_ALPHA, ALLEGRO_INVERSE_ALPHA);
        // The first draw pivots on the centre of the 41 x 23 sprite with a translucent tint; the
        // second pivots on its corner near the bottom left edge, turns the opposite way and runs
        // partly off the target.
        al_draw_tinted_rotated_bitmap(sprite, al_map_rgba(255, 255, 200, 150), 20.5f, 11.5f, 40.3f, 39.6f, angle, 0);
        al_draw_tinted_rotated_bitmap(sprite, al_map_rgba(255, 255, 255, 255), 0.0f, 0.0f, 5.0f, 70.0f, -angle, 0);
        // %g gives six significant digits, so 3.14159265f is saved as "exact-rotate-3.14159" and
        // -2.9f as "exact-rotate-2.9", and every angle gets its own name.
        std::snprintf(name, sizeof name, "exact-rotate-%g", angle);
        save(name, target);
        al_destroy_bitmap(target);
    }
    al_destroy_bitmap(sprite);
}

void primitiveCases() {
    ALLEGRO_BITMAP* target = canvas(96, 96, al_map_rgba(20, 40, 60, 255));
    al_set_blender(ALLEGRO_ADD, ALLEGRO_ALPHA, ALLEGRO_INVERSE_ALPHA);
    al_draw_filled_circle(20.3f, 20.7f, 10.2f, al_map_rgba(255, 128, 0, 200));
    al_draw_filled_circle(50.5f, 20.5f, 3.5f, al_map_rgba(255, 255, 255, 128));
    al_draw_filled_circle(75.0f, 20.0f, 15.0f, al_map_rgba(0, 0, 0, 255));
    // A one-pixel-radius white dot at fractional coordinates, drawn over the opaque black circle
    // before it.
    al_draw_filled_circle(70.9f, 18.1f, 1.0f, al_map_rgba(255, 255, 255, 255));
    save("exact-circles", target);
    al_destroy_bitmap(target);

    // The dome: rings of rising alpha on a clear sprite, with the sprite blender.
    target = canvas(100, 50, al_map_rgba_f(200 / 255.0f, 100 / 255.0f, 50 / 255.0f, 0.0f));
    // Colour is mixed by source alpha while alpha is added with ONE, so alpha builds up wherever
    // rings overlap.
    al_set_separate_blender(ALLEGRO_ADD, ALLEGRO_ALPHA, ALLEGRO_INVERSE_ALPHA, ALLEGRO_ADD, ALLEGRO_ONE, ALLEGRO_INVERSE_ALPHA);
    const unsigned char ringAlphas[] = {64, 128, 192, 255};
    // Centred on the bottom edge with radii 50 down to 47, each ring lies inside the last: the
    // outer band gets only alpha 64 and the centre gets all four layers.
    for (int ring = 0; ring < 4; ++ring) al_draw_filled_circle(50, 50, 50.0f - ring, al_map_rgba(200, 100, 50, ringAlphas[ring]));
    save("exact-dome", target);
    al_destroy_bitmap(target);

    target = canvas(96, 96, al_map_rgba(20, 40, 60, 255));
    al_set_blender(ALLEGRO_ADD, ALLEGRO_ALPHA, ALLEGRO_INVERSE_ALPHA);
    al_draw_filled_ellipse(30.2f, 40.6f, 20.0f, 8.5f, al_map_rgba(90, 200, 90, 180));
    al_draw_filled_rectangle(5.5f, 60.2f, 40.7f, 90.5f, al_map_rgba(200, 30, 30, 160));
    al_draw_filled_rounded_rectangle(50.0f, 55.0f, 92.0f, 92.0f, 4.0f, 4.0f, al_map_rgba(52, 56, 76, 255));
    // Anticlockwise on the screen, then the same the other way round (not drawn).
    const float quad[] = {55.0f, 30.0f, 85.2f, 40.0f, 90.0f, 12.5f, 60.0f, 5.0f};
    al_draw_filled_polygon(quad, 4, al_map_rgba(255, 244, 214, 100));
    const float clockwise[] = {10.0f, 5.0f, 40.0f, 8.0f, 35.0f, 25.0f};
    al_draw_filled_polygon(clockwise, 3, al_map_rgba(255, 0, 0, 255));
    save("exact-shapes", target);
    al_destroy_bitmap(target);

    // Fully clear, so the crossings below show how the sprite blender builds alpha from nothing.
    target = canvas(64, 64, al_map_rgba(0, 0, 0, 0));
    al_set_separate_blender(ALLEGRO_ADD, ALLEGRO_ALPHA, ALLEGRO_INVERSE_ALPHA, ALLEGRO_ADD, ALLEGRO_ONE, ALLEGRO_INVERSE_ALPHA);
    // Sixteen one-pixel vertical lines on pixel centres, alternating alpha 100 and 200; the
    // horizontal lines next cross them, giving the 16 x 30 block two layers.
    for (int i = 0; i < 16; ++i) al_draw_line(i + 0.5f, 0.0f, i + 0.5f, 30.0f, al_map_rgba(255, 255, 200, i % 2 ? 200 : 100), 1.0f);
    for (int j = 0; j < 30; ++j) al_draw_line(0.0f, j + 0.5f, 16.0f, j + 0.5f, al_map_rgba(255, 255, 200, j % 2 ? 200 : 100), 1.0f);
    // A three-pixel diagonal, then a 1.5-pixel line rising 1.5 pixels over 40, which is almost but
    // not quite horizontal.
    al_draw_line(20.0f, 40.0f, 60.0f, 60.0f, al_map_rgba(70, 170, 220, 255), 3.0f);
    al_draw_line(20.0f, 35.0f, 60.0f, 35.0f + 1.5f, al_map_rgba(30, 34, 50, 255), 1.5f);
    save("exact-lines", target);
    al_destroy_bitmap(target);
}

void textCases(const char* fontFile) {
    for (int size : {48, 30}) {
        ALLEGRO_FONT* font = al_load_font(fontFile, size, ALLEGRO_NO_PREMULTIPLIED_ALPHA);
        if (!font) {
            std::fprintf(stderr, "runtime-cases: cannot load %s\n", fontFile);
            ++failures;
            // Returning here skips the second size too, yet counts only one failure.
            return;
        }
        char name[64];
        const char* texts[] = {"Player 1: 0", "Player 2: 10", "WHACK!", "KAPOW!", "Biff!"};
        int n = 0;
        for (const char* text : texts) {
            // Left and right aligned on the court's ground.
            ALLEGRO_BITMAP* target = canvas(420, 64, al_map_rgba(10, 16, 30, 255));
            al_set_blender(ALLEGRO_ADD, ALLEGRO_ALPHA, ALLEGRO_INVERSE_ALPHA);
            al_draw_text(font, al_map_rgba(200, 180, 180, 255), 10.0f, 3.0f, ALLEGRO_ALIGN_LEFT, text);
            // The same text again at half alpha, right aligned so that it ends at x 410.
            al_draw_text(font, al_map_rgba(200, 180, 180, 128), 410.0f, 3.0f, ALLEGRO_ALIGN_RIGHT, text);
            // Names run text-48-0 to text-30-4, all in the group compared within the tolerance for
            // letters.
            std::snprintf(name, sizeof name, "text-%d-%d", size, n);
            save(name, target);
            al_destroy_bitmap(target);
            // The metrics go to standard output beside the pictures, so widths and line heights
            // can be checked too.
            std::printf("%d \"%s\": width %d, line height %d\n", size, text, al_get_text_width(font, text),
                        al_get_font_line_height(font));
            ++n;
        }
        // A word sprite: the text alone on a clear sheet of its colour.
        const int width = al_get_text_width(font, "WHAM!"), height = al_get_font_line_height(font) + 2;
        // The sheet has the text's own colour at zero alpha, so the letters' edges blend towards
        // that colour and not towards black.
        ALLEGRO_BITMAP* sprite = canvas(width, height, al_map_rgba_f(1.0f, 1.0f, 200 / 255.0f, 0.0f));
        al_set_separate_blender(ALLEGRO_ADD, ALLEGRO_ALPHA, ALLEGRO_INVERSE_ALPHA, ALLEGRO_ADD, ALLEGRO_ONE, ALLEGRO_INVERSE_ALPHA);
        al_draw_text(font, al_map_rgba(255, 255, 200, 255), 0.0f, 0.0f, 0, "WHAM!");
        std::snprintf(name, sizeof name, "text-sprite-%d", size);
        save(name, sprite);
        al_destroy_bitmap(sprite);
        al_destroy_font(font);
    }
}

// A TGA file in memory: a 5 x 3 picture, run-length or plain, 24 or 32
// bits, first row at the top or at the bottom.
std::vector<unsigned char> tgaFile(bool runLength, int bits, bool topFirst) {
    // Every file starts with the standard 18-byte TGA header built below.
    const int width = 5, height = 3, bytes = bits / 8;
    // Type 10 is run-length true colour and 2 is plain true colour; width and height are
    // little-endian at offsets 12 and 14; the last byte sets 0x20 for the first row at the top and
    // 8 alpha bits for 32-bit pixels.
    std::vector<unsigned char> file = {0, 0, static_cast<unsigned char>(runLength ? 10 : 2), 0, 0, 0, 0, 0,
                                       0, 0, 0, 0, width, 0, height, 0, static_cast<unsigned char>(bits),
                                       static_cast<unsigned char>((topFirst ? 0x20 : 0) | (bits == 32 ? 8 : 0))};
    for (int y = 0; y < height; ++y) {
        if (runLength) {
            // A run of two, then three raw pixels.
            file.push_back(0x81);
            // The run's colour bytes are 40y + 30c + 10; row 1, for example, gets 50, 80, 110 and,
            // at 32 bits, 140.
            for (int c = 0; c < bytes; ++c) file.push_back(static_cast<unsigned char>(40 * y + 30 * c + 10));
            file.push_back(0x02);
        }
        for (int x = runLength ? 2 : 0; x < width; ++x) {
            // TGA stores blue, green, red, then alpha; 24-bit files take only the first three
            // bytes.
            const unsigned char bgra[4] = {static_cast<unsigned char>(50 * x), static_cast<unsigned char>(80 * y),
                                           static_cast<unsigned char>(200 - 30 * x), static_cast<unsigned char>(60 * x + 10)};
            file.insert(file.end(), bgra, bgra + bytes);
        }
    }
    return file;
}

void tgaCases() {
    char name[64];
    for (bool runLength : {true, false}) {
        for (int bits : {24, 32}) {
            for (bool topFirst : {true, false}) {
                std::vector<unsigned char> file = tgaFile(runLength, bits, topFirst);
                // The memory file reads the vector's buffer, so it is closed before the vector
                // goes out of scope.
                ALLEGRO_FILE* memory = al_open_memfile(file.data(), static_cast<int64_t>(file.size()), "r");
                // The ".tga" extension picks the loader, since a memory file has no name.
                ALLEGRO_BITMAP* image = al_load_bitmap_flags_f(memory, ".tga", ALLEGRO_NO_PREMULTIPLIED_ALPHA);
                al_fclose(memory);
                std::snprintf(name, sizeof name, "exact-tga-%s-%d-%s", runLength ? "rle" : "plain", bits,
                              topFirst ? "top" : "bottom");
                save(name, image);
                al_destroy_bitmap(image);
            }
        }
    }
}

// Files a loader must refuse (null), each printed as "refused NAME: yes|no".
// Allegro's own TGA reader takes most of them; the test holds our runtime to it.
void refusalCases(const char* fontFile) {
    std::vector<unsigned char> whole = tgaFile(false, 32, true);
    std::vector<unsigned char> runs = tgaFile(true, 32, true);
    // Width and height are both 0x5A82, which is 23170 little-endian, so the pixels would need
    // 23170 × 23170 × 4 = 2,147,395,600 bytes, just under 2^31, while only 1024 bytes follow.
    std::vector<unsigned char> huge = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x82, 0x5A, 0x82, 0x5A, 32, 0x28};
    huge.resize(huge.size() + 1024);
    std::vector<unsigned char> mapped = whole;
    // Image type 1 at offset 2 marks a colour-mapped file.
    mapped[2] = 1;  // a colour-mapped picture
    struct Refusal {
        const char* name;
        std::vector<unsigned char> bytes;
    } cases[] = {
        {"tga-plain-cut", std::vector<unsigned char>(whole.begin(), whole.end() - 1)},
        {"tga-rle-cut", std::vector<unsigned char>(runs.begin(), runs.end() - 1)},
        {"tga-header-only", std::vector<unsigned char>(whole.begin(), whole.begin() + 18)},
        {"tga-header-cut", std::vector<unsigned char>(whole.begin(), whole.begin() + 17)},
        {"tga-23170-square", huge},
        {"tga-colour-mapped", mapped},
    };
    for (Refusal& c : cases) {
        ALLEGRO_FILE* memory = al_open_memfile(c.bytes.data(), static_cast<int64_t>(c.bytes.size()), "r");
        // A memory file that fails to open counts as a refusal.
        ALLEGRO_BITMAP* image = memory ? al_load_bitmap_flags_f(memory, ".tga", ALLEGRO_NO_PREMULTIPLIED_ALPHA) : nullptr;
        if (memory) al_fclose(memory);
        std::printf("refused %s: %s\n", c.name, image ? "no" : "yes");
        al_destroy_bitmap(image);
    }
    // The font cut where the game's tests cut it.
    std::vector<unsigned char> font;
    if (std::FILE* file = std::fopen(fontFile, "rb")) {
        // At most 28928 bytes are read; the resize after fread keeps only what was read, so a
        // shorter font is copied whole, and an unreadable one leaves an empty file.
        font.resize(28928);
        font.resize(std::fread(font.data(), 1, font.size(), file));
        std::fclose(file);
    }
    const std::string cutFont = outDir + "/cut_font.ttf";
    if (std::FILE* file = std::fopen(cutFont.c_str(), "wb")) {
        std::fwrite(font.data(), 1, font.size(), file);
        std::fclose(file);
    }
    ALLEGRO_FONT* cut = al_load_font(cutFont.c_str(), 30, ALLEGRO_NO_PREMULTIPLIED_ALPHA);
    // A font that loads but measures zero width also counts as refused.
    std::printf("refused font-cut: %s\n", cut && al_get_text_width(cut, "Player 1: 0") > 0 ? "no" : "yes");
    if (cut) al_destroy_font(cut);
    std::remove(cutFont.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s FONT DIR\n", argv[0]);
        return 2;
    }
    outDir = argv[2];
    // The TTF addon needs the font addon set up before it, hence this order.
    if (!al_install_system(ALLEGRO_VERSION_INT, atexit) || !al_init_image_addon() ||
        !al_init_primitives_addon() || !al_init_font_addon() || !al_init_ttf_addon()) {
        std::fprintf(stderr, "runtime-cases: cannot start the library\n");
        return 1;
    }
    // Every bitmap made from here on is a memory bitmap, drawn by Allegro's software rasteriser
    // with no display.
    al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
    blendCases();
    translatedCases();
    rotatedCases();
    primitiveCases();
    textCases(argv[1]);
    tgaCases();
    refusalCases(argv[1]);
    // Only cases that could not be made, saved or loaded count here; refusals are printed and
    // judged by the test that reads them.
    return failures ? 1 : 0;
}
