// Data files that cannot be read as what they must be: a font cut short, an
// image larger than the game takes, something other than a regular file.

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <allegro5/allegro.h>
#include <allegro5/allegro_font.h>

#include "app/data_check.h"
#include "bodies/hit_word.h"
#include "core/data_files.h"
#include "drawing/loading.h"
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
    stage.game = std::make_unique<Game>();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "KAKIKAKI");
    EXPECT_EQ(stage.game->scoreFont, nullptr);
    EXPECT_EQ(stage.game->wordFont, nullptr);
    EXPECT_EQ(missingDataFiles(*stage.game), std::vector<std::string>{kFontFile});
}

// The word sprite of a font without glyphs would be 0 pixels wide, which
// Allegro's drawing aborts on.
TEST_F(DataFilesTest, AWordItsFontMeasuresAsEmptyHasNoSpriteAndDrawsNothing) {
    writeFile(kFontFile, readFile(kFontFile).substr(0, kCutFontBytes));
    const drawing::FontPtr font(al_load_font(kFontFile, 30, 0));
    ASSERT_NE(font, nullptr);
    HitWord word(400, 300, font.get());
    EXPECT_EQ(word.sprite, nullptr);
    volley_test::fillBitmap(canvas, al_map_rgb(0, 0, 0));
    word.draw();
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
    stage.game = std::make_unique<Game>();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "COULDNT FIND BALL.TGA :(\n");
    EXPECT_EQ(missingDataFiles(*stage.game),
              (std::vector<std::string>{kBallFile, kBackgroundFile}));
}

TEST_F(DataFilesTest, ReloadingAnOversizedBackgroundKeepsTheCurrentOne) {
    stage.game = std::make_unique<Game>();
    ALLEGRO_BITMAP* before = stage.game->background.get();
    ASSERT_NE(before, nullptr);
    writeImage(kBackgroundFile, 8193, 600);
    stage.game->reloadBackground();
    EXPECT_EQ(stage.game->background.get(), before);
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

TEST(IsRegularFile, OnlyRegularFilesAndLinksToThemAreDataFiles) {
    volley_test::ScopedTempWorkingDirectory dir;
    ASSERT_TRUE(dir.ok());
    writeFile("plain", "x");
    ASSERT_EQ(symlink("plain", "link"), 0);
    ASSERT_EQ(symlink("nowhere", "dangling"), 0);
    ASSERT_EQ(mkfifo("pipe", 0600), 0);
    ASSERT_EQ(mkdir("folder", 0700), 0);
    struct Case {
        const char* path;
        bool regular;
    };
    const Case cases[] = {{"plain", true},    {"link", true},    {"dangling", false},
                          {"pipe", false},    {"folder", false}, {"missing", false},
                          {"/dev/null", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(drawing::isRegularFile(c.path), c.regular);
    }
}

}  // namespace
