// Data files that cannot be read as what they must be: a font cut short, an
// image larger than the game takes or cut short, a file larger than any data
// file, something other than a regular file.

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <allegro5/allegro.h>
#include <allegro5/allegro_font.h>

#include "bodies/hit_word.h"
#include "core/data_files.h"
#include "core/tga_header.h"
#include "drawing/loading.h"
#include "drawing/word_sprites.h"
#include "render/body_painters.h"
#include "startup/data_check.h"
#include "world_fixture.h"

namespace {

using volley_test::pixelAt;

// Comic Neue Bold cut here still loads, but every glyph measures 0 wide.
const size_t kCutFontBytes = 28928;

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A TGA image of the given size, written by Allegro.
void writeImage(const char* file, int width, int height) {
    ALLEGRO_BITMAP* image = al_create_bitmap(width, height);
    ASSERT_NE(image, nullptr);
    volley_test::fillBitmap(image, al_map_rgb(120, 130, 140));
    ASSERT_TRUE(al_save_bitmap(file, image));
    al_destroy_bitmap(image);
}

// Runs in an empty working directory holding copies of the data files of the
// run directory, which a case may then spoil.
class DataFilesTest : public volley_test::HeadlessCanvas {
protected:
    void SetUp() override {
        HeadlessCanvas::SetUp();
        if (HasFatalFailure()) return;
        char here[PATH_MAX];
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        runDir = here;
        workDir = std::make_unique<volley_test::ScopedTempWorkingDirectory>();
        ASSERT_TRUE(workDir->ok());
        for (const char* file : {kFontFile, kBallFile, kBackgroundFile}) {
            writeFile(file, readFile(runDir + "/" + file));
        }
    }

    void TearDown() override {
        stage.game.reset();
        stage.scenery.reset();
        workDir.reset();
    }

    std::string runDir;
    std::unique_ptr<volley_test::ScopedTempWorkingDirectory> workDir;
};

TEST_F(DataFilesTest, AFontCutShortIsUnreadableLikeAMissingOne) {
    writeFile(kFontFile, readFile(kFontFile).substr(0, kCutFontBytes));
    {
        // The file itself still loads and measures text as nothing.
        const drawing::FontPtr raw(al_load_font(kFontFile, 30, 0));
        ASSERT_NE(raw, nullptr);
        ASSERT_EQ(al_get_text_width(raw.get(), "Player 1: 0"), 0);
    }
    testing::internal::CaptureStdout();
    stage.scenery.emplace();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "KAKIKAKI");
    EXPECT_EQ(stage.scenery->scoreFont, nullptr);
    EXPECT_EQ(stage.scenery->wordFont, nullptr);
    EXPECT_EQ(missingDataFiles(*stage.scenery), std::vector<std::string>{kFontFile});
}

// The word sprite of a font without glyphs would be 0 pixels wide, which
// Allegro's drawing aborts on.
TEST_F(DataFilesTest, AWordItsFontMeasuresAsEmptyHasNoSpriteAndDrawsNothing) {
    writeFile(kFontFile, readFile(kFontFile).substr(0, kCutFontBytes));
    const drawing::FontPtr font(al_load_font(kFontFile, 30, 0));
    ASSERT_NE(font, nullptr);
    drawing::WordSpriteCache sprites;
    RandomDraws draws;
    const HitWord word(400, 300, draws);
    ALLEGRO_BITMAP* sprite = sprites.sprite(font.get(), word.text());
    EXPECT_EQ(sprite, nullptr);
    volley_test::fillBitmap(canvas, al_map_rgb(0, 0, 0));
    drawHitWord(word, sprite);
    for (int y = 200; y < 400; y += 3) {
        for (int x = 250; x < 550; x += 3) {
            ASSERT_TRUE(volley_test::sameRgb(pixelAt(canvas, x, y), 0, 0, 0)) << x << "," << y;
        }
    }
}

TEST_F(DataFilesTest, ImagesAreTakenUpToTheLargestSideAndNoFurther) {
    struct Case {
        int width, height;
        bool taken;
    };
    const Case cases[] = {{8192, 1, true}, {1, 8192, true}, {8193, 1, false}, {1, 8193, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height);
        writeImage("image.tga", c.width, c.height);
        EXPECT_EQ(drawing::loadImage("image.tga") != nullptr, c.taken);
    }
}

TEST_F(DataFilesTest, AnOversizedBallOrBackgroundIsReportedAsUnreadable) {
    writeImage(kBallFile, 8193, 40);
    writeImage(kBackgroundFile, 1024, 8193);
    testing::internal::CaptureStdout();
    stage.scenery.emplace();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "COULDNT FIND BALL.TGA :(\n");
    EXPECT_EQ(missingDataFiles(*stage.scenery),
              (std::vector<std::string>{kBallFile, kBackgroundFile}));
}

TEST_F(DataFilesTest, ReloadingAnOversizedBackgroundKeepsTheCurrentOne) {
    stage.scenery.emplace();
    ALLEGRO_BITMAP* before = stage.scenery->background.get();
    ASSERT_NE(before, nullptr);
    writeImage(kBackgroundFile, 8193, 600);
    stage.scenery->reloadBackground();
    EXPECT_EQ(stage.scenery->background.get(), before);
}

// Allegro's allocations, watched: the largest single request.
size_t largestRequest = 0;
void* watchedMalloc(size_t n, int, const char*, const char*) {
    if (n > largestRequest) largestRequest = n;
    return std::malloc(n);
}
void watchedFree(void* p, int, const char*, const char*) { std::free(p); }
void* watchedRealloc(void* p, size_t n, int, const char*, const char*) {
    if (n > largestRequest) largestRequest = n;
    return std::realloc(p, n);
}
void* watchedCalloc(size_t count, size_t n, int, const char*, const char*) {
    if (count * n > largestRequest) largestRequest = count * n;
    return std::calloc(count, n);
}

// An 18-byte header claiming 23170 x 23170 pixels of 32 bits: 2 GB.
TEST_F(DataFilesTest, AnOversizedTgaHeaderIsRefusedBeforeAnythingIsAllocated) {
    std::string header(18, '\0');
    header[2] = 2;  // true colour, uncompressed
    header[12] = static_cast<char>(23170 & 0xFF);
    header[13] = static_cast<char>(23170 >> 8);
    header[14] = header[12];
    header[15] = header[13];
    header[16] = 32;
    writeFile(kBackgroundFile, header);

    ALLEGRO_MEMORY_INTERFACE watched = {watchedMalloc, watchedFree, watchedRealloc, watchedCalloc};
    largestRequest = 0;
    al_set_memory_interface(&watched);
    const drawing::BitmapPtr image = drawing::loadImage(kBackgroundFile);
    al_set_memory_interface(nullptr);
    EXPECT_EQ(image, nullptr);
    EXPECT_LT(largestRequest, 1u << 20) << "Allegro was asked for " << largestRequest << " bytes";
}

// A sparse file of `bytes` bytes that starts with `start`: nothing is stored
// past it, so a file of a terabyte costs nothing.
void writeSparseFile(const char* file, const std::string& start, off_t bytes) {
    writeFile(file, start);
    ASSERT_EQ(truncate(file, bytes), 0);
}

// Small TGA files with every kind of packet and field before the pixels.
std::string tgaHeader(int type, int width, int height, int pixelBits, int idLength = 0,
                      int mapLength = 0, int mapEntryBits = 0) {
    std::string header(18, '\0');
    header[0] = static_cast<char>(idLength);
    header[1] = mapLength > 0 ? 1 : 0;
    header[2] = static_cast<char>(type);
    header[5] = static_cast<char>(mapLength);
    header[7] = static_cast<char>(mapEntryBits);
    header[12] = static_cast<char>(width);
    header[14] = static_cast<char>(height);
    header[16] = static_cast<char>(pixelBits);
    header[17] = pixelBits == 32 ? 8 : 0;  // alpha bits
    return header + std::string(idLength, 'i') + std::string(mapLength * mapEntryBits / 8, 'm');
}

struct TgaFixture {
    const char* name;
    std::string bytes;
};

// Each kind of image Allegro decodes, with every kind of packet and every
// field that may come before the pixels.
std::vector<TgaFixture> decodedTgaFixtures() {
    const std::string bgra = "\x10\x20\x30\xff";
    return {
        {"uncompressed true colour", tgaHeader(2, 2, 2, 32) + bgra + bgra + bgra + bgra},
        // 4 x 2 pixels: a run of 4, then 4 raw pixels.
        {"run-length true colour",
         tgaHeader(10, 4, 2, 32) + "\x83" + bgra + "\x03" + bgra + bgra + bgra + bgra},
        // 3 x 1 pixels: 1 raw, then a run of 2.
        {"run-length after an id field",
         tgaHeader(10, 3, 1, 24, 7) + std::string("\x00" "abc" "\x81" "def", 8)},
        // Indices into a map of 2 colours.
        {"colour-mapped after an id field", tgaHeader(1, 3, 2, 8, 4, 2, 24) + std::string("\0\1\0\1\0\1", 6)},
        {"run-length colour-mapped", tgaHeader(9, 3, 2, 8, 0, 2, 24) + std::string("\x82\1\x02\0\1\0", 6)},
    };
}

// Kinds other decoders take: grey levels, and a true colour image carrying a
// colour map it does not use.
std::vector<TgaFixture> otherTgaFixtures() {
    return {
        {"grey after an id field", tgaHeader(3, 3, 2, 8, 5) + "abcdef"},
        {"run-length grey", tgaHeader(11, 5, 1, 8) + "\x84g"},
        {"true colour after a colour map", tgaHeader(2, 3, 1, 24, 0, 2, 24) + "abcdefghi"},
        {"run-length true colour after a colour map",
         tgaHeader(10, 3, 1, 16, 0, 3, 16) + std::string("\x02" "abcdef")},
    };
}

// Every cut from the end of the header to one byte short leaves pixels
// missing, which a decoder would make up.
TEST_F(DataFilesTest, ATgaFileCutAnywhereBeforeItsLastPixelIsUnreadable) {
    for (const TgaFixture& fixture : decodedTgaFixtures()) {
        SCOPED_TRACE(fixture.name);
        writeFile("image.tga", fixture.bytes);
        if (!drawing::loadImage("image.tga")) {
            ADD_FAILURE() << "the whole file does not load";
            continue;
        }
        for (size_t cut = 18; cut < fixture.bytes.size(); ++cut) {
            writeFile("image.tga", fixture.bytes.substr(0, cut));
            EXPECT_EQ(drawing::loadImage("image.tga"), nullptr) << "cut to " << cut << " bytes";
        }
    }
}

// The same checks on the bytes alone, for every kind a decoder may take.
TEST(TgaPixelsComplete, OnlyWhenEveryPixelIsThere) {
    std::vector<TgaFixture> fixtures = decodedTgaFixtures();
    for (TgaFixture& other : otherTgaFixtures()) fixtures.push_back(other);
    for (const TgaFixture& fixture : fixtures) {
        SCOPED_TRACE(fixture.name);
        const auto* bytes = reinterpret_cast<const unsigned char*>(fixture.bytes.data());
        TgaLayout layout;
        ASSERT_TRUE(readTgaLayout(bytes, fixture.bytes.size(), layout));
        EXPECT_TRUE(drawing::tgaPixelsComplete(bytes, fixture.bytes.size(), layout));
        for (size_t cut = 18; cut < fixture.bytes.size(); ++cut) {
            EXPECT_FALSE(drawing::tgaPixelsComplete(bytes, cut, layout)) << "cut to " << cut << " bytes";
        }
    }
}

// No pixel data can be checked in a header of another kind.
TEST(TgaPixelsComplete, AHeaderOfNoKnownKindIsRefused) {
    struct Case {
        const char* name;
        std::string header;
    };
    std::string unknownMap = tgaHeader(2, 1, 1, 24);
    unknownMap[1] = 2;
    const Case cases[] = {{"no image", tgaHeader(0, 1, 1, 24)},
                          {"Huffman coded", tgaHeader(32, 1, 1, 8)},
                          {"depth 0", tgaHeader(2, 1, 1, 0)},
                          {"depth 12", tgaHeader(2, 1, 1, 12)},
                          {"colour map type 2", unknownMap},
                          {"17 bytes", tgaHeader(2, 1, 1, 24).substr(0, 17)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = c.header + std::string(64, 'p');
        TgaLayout layout;
        EXPECT_FALSE(readTgaLayout(reinterpret_cast<const unsigned char*>(file.data()),
                                            c.header.size() < 18 ? c.header.size() : file.size(),
                                            layout));
    }
}

TEST_F(DataFilesTest, TheBallAndTheCourtCutShortAreUnreadable) {
    for (const char* file : {kBallFile, kBackgroundFile}) {
        const std::string whole = readFile(runDir + "/" + file);
        ASSERT_GT(whole.size(), 19u);
        for (size_t cut : {size_t{18}, size_t{19}, whole.size() / 2, whole.size() - 1}) {
            SCOPED_TRACE(::testing::Message() << file << " cut to " << cut << " bytes");
            writeFile(file, whole.substr(0, cut));
            EXPECT_EQ(drawing::loadImage(file), nullptr);
        }
    }
}

// A good file grown, sparse, to a size: up to the largest file of its kind
// the bytes after its end are ignored; a larger one is not read at all.
TEST_F(DataFilesTest, AFileLargerThanAnyOfItsKindIsRefusedUnread) {
    struct Case {
        const char* file;
        std::uint64_t largest;
        std::function<bool()> loads;
    };
    const Case kinds[] = {
        {kBallFile, drawing::kLargestImageFile, [] { return drawing::loadImage(kBallFile) != nullptr; }},
        {kFontFile, drawing::kLargestFontFile,
         [] { return drawing::loadFont(kFontFile, kWordFontSize) != nullptr; }},
    };
    for (const Case& kind : kinds) {
        const std::string good = readFile(kind.file);
        const off_t largest = static_cast<off_t>(kind.largest);
        for (off_t bytes : {largest, largest + 1, off_t{1} << 40}) {
            SCOPED_TRACE(::testing::Message() << kind.file << " of " << bytes << " bytes");
            writeSparseFile(kind.file, good, bytes);
            EXPECT_EQ(kind.loads(), bytes == largest);
        }
    }
}

TEST(IsDataFile, OnlyRegularFilesAndLinksToThemWithinTheSizeAreDataFiles) {
    volley_test::ScopedTempWorkingDirectory dir;
    ASSERT_TRUE(dir.ok());
    writeFile("plain", "x");
    ASSERT_EQ(symlink("plain", "link"), 0);
    ASSERT_EQ(symlink("nowhere", "dangling"), 0);
    ASSERT_EQ(mkfifo("pipe", 0600), 0);
    ASSERT_EQ(mkdir("folder", 0700), 0);
    writeFile("two", "xy");
    struct Case {
        const char* path;
        bool taken;
    };
    const Case cases[] = {{"plain", true},   {"link", true},    {"two", false},
                          {"dangling", false}, {"pipe", false},  {"folder", false},
                          {"missing", false},  {"/dev/null", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(drawing::isDataFile(c.path, 1), c.taken);
    }
}

}  // namespace
