// The world as one value: snapshots by copy and as bytes, the checksum that
// sees every field, and bytes that no world encodes to, refused.

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <new>
#include <optional>
#include <vector>

#include <allegro5/keycodes.h>

#include "fuzz/tick_source.h"
#include "tick/tick.h"
#include "world/play_tick.h"
#include "world/snapshot.h"
#include "world_fixture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

class SnapshotTest : public volley_test::HeadlessWorld {
protected:
    // Plays the shell's ticks (frames not painted) and gives the world's
    // checksum after each one.
    std::vector<std::uint64_t> play(const std::vector<TickInput>& ticks) {
        std::vector<std::uint64_t> checksums;
        KeyList keyList;
        for (const TickInput& input : ticks) {
            const KeyDown keyDown = [&input](int code) { return input.holds(code); };
            runTick(*game, *scenery, keyList, keyDown, input.dt, FramePainting::Skip);
            checksums.push_back(snapshotChecksum(*game));
        }
        return checksums;
    }
};

std::vector<TickInput> randomTicks(std::uint64_t seed, int count) {
    TickSource source(seed, {SettingKeys::WithoutPainting, TickLengths::Mixed});
    std::vector<TickInput> ticks;
    for (int i = 0; i < count; ++i) ticks.push_back(source.next());
    return ticks;
}

// Rollback in small: N ticks, a snapshot, M ticks, back to the snapshot, the
// same M ticks again, which must give the same world tick for tick; and the
// same from the snapshot's bytes.
TEST_F(SnapshotTest, TheSameTicksFromASnapshotGiveTheSameChecksums) {
    const std::vector<TickInput> before = randomTicks(11, 3000);
    const std::vector<TickInput> after = randomTicks(12, 3000);
    play(before);
    const Game saved = *game;
    const Bytes bytes = encodeSnapshot(*game);

    const int scoreBefore = game->players[0].score + game->players[1].score;
    const std::vector<std::uint64_t> first = play(after);
    // The stretch replayed holds points and hits, whose words draw from the
    // world's generator.
    ASSERT_GT(game->players[0].score + game->players[1].score, scoreBefore);
    ASSERT_NE(std::memcmp(&game->wordDraws, &saved.wordDraws, sizeof saved.wordDraws), 0);

    *game = saved;
    EXPECT_EQ(play(after), first) << "from a copy";

    const char* problem = nullptr;
    const std::optional<Game> decoded = decodeSnapshot(bytes.data(), bytes.size(), problem);
    ASSERT_TRUE(decoded) << problem;
    *game = *decoded;
    EXPECT_EQ(play(after), first) << "from the bytes";
}

// Gives a world two live words, a generator some way on, and fields that
// each hold a value of their own.
void makeBusy(Game& world) {
    for (int i = 0; i < 9; ++i) world.wordDraws.next();
    world.words.push_back(HitWord(300, 45, world.wordDraws));
    world.words.push_back(HitWord(700, 80, world.wordDraws));
    world.words[1].life = -0.25;
    world.words[1].angle = 0.5;
    world.ball.hitLock = true;
    world.ball.hitLockAge = 0.03;
    world.players[1].score = 7;
    world.pauseTimer = 0.125;
    world.leftComputer = true;
}

Game busyWorld() {
    Game world(20.0);
    makeBusy(world);
    return world;
}

// Every field, changed on its own, changes the checksum: the encoding leaves
// none out. And what is decoded encodes to the very same bytes.
TEST(SnapshotFields, EveryFieldChangesTheChecksumAndComesBackDecoded) {
    using Change = std::function<void(Game&)>;
    const std::vector<std::pair<const char*, Change>> changes = {
        {"pauseTimer", [](Game& g) { g.pauseTimer = -0.5; }},
        {"aiDelay", [](Game& g) { g.aiDelay = 0.1; }},
        {"leftComputer", [](Game& g) { g.leftComputer = false; }},
        {"rightComputer", [](Game& g) { g.rightComputer = true; }},
        {"leftAway", [](Game& g) { g.leftAway = true; }},
        {"rightAway", [](Game& g) { g.rightAway = true; }},
        {"ball.hitLock", [](Game& g) { g.ball.hitLock = false; }},
        {"ball.hitLockAge", [](Game& g) { g.ball.hitLockAge = 0.04; }},
        {"ball.x", [](Game& g) { g.ball.x += 1; }},
        {"ball.y", [](Game& g) { g.ball.y += 1; }},
        {"ball.vx", [](Game& g) { g.ball.vx += 1; }},
        {"ball.vy", [](Game& g) { g.ball.vy += 1; }},
        {"ball.nextX", [](Game& g) { g.ball.nextX += 1; }},
        {"ball.nextY", [](Game& g) { g.ball.nextY += 1; }},
        {"ball.nextVx", [](Game& g) { g.ball.nextVx += 1; }},
        {"ball.nextVy", [](Game& g) { g.ball.nextVy += 1; }},
        {"ball.angle", [](Game& g) { g.ball.angle += 1; }},
        {"ball.nextAngle", [](Game& g) { g.ball.nextAngle += 1; }},
        {"ball.nextSpin", [](Game& g) { g.ball.nextSpin += 1; }},
        {"ball.radius", [](Game& g) { g.ball.radius += 1; }},
        {"player score", [](Game& g) { g.players[0].score += 1; }},
        {"player x", [](Game& g) { g.players[1].x += 1; }},
        {"player y", [](Game& g) { g.players[0].y += 1; }},
        {"player vx", [](Game& g) { g.players[1].vx += 1; }},
        {"player vy", [](Game& g) { g.players[0].vy += 1; }},
        {"player nextX", [](Game& g) { g.players[1].nextX += 1; }},
        {"player nextY", [](Game& g) { g.players[0].nextY += 1; }},
        {"player nextVx", [](Game& g) { g.players[1].nextVx += 1; }},
        {"player nextVy", [](Game& g) { g.players[0].nextVy += 1; }},
        {"player radius", [](Game& g) { g.players[1].radius += 1; }},
        {"player keys", [](Game& g) { g.players[0].keys.jump = ALLEGRO_KEY_S; }},
        {"net.left", [](Game& g) { g.net.left += 1; }},
        {"net.bottom", [](Game& g) { g.net.bottom += 1; }},
        {"net.right", [](Game& g) { g.net.right += 1; }},
        {"net.top", [](Game& g) { g.net.top += 1; }},
        {"a word fewer", [](Game& g) { g.words.removeIf([](const HitWord& w) { return w.x == 700; }); }},
        {"word x", [](Game& g) { g.words[0].x += 1; }},
        {"word y", [](Game& g) { g.words[1].y += 1; }},
        {"word life", [](Game& g) { g.words[0].life -= 0.01; }},
        {"word fadeTime", [](Game& g) { g.words[1].fadeTime += 0.01; }},
        {"word text", [](Game& g) { g.words[0].wordIndex = (g.words[0].wordIndex + 1) % kHitWordCount; }},
        {"word angle", [](Game& g) { g.words[1].angle += 0.01; }},
        {"word spin", [](Game& g) { g.words[0].spin += 0.01; }},
        {"leftKeys", [](Game& g) { g.leftKeys.left = ALLEGRO_KEY_Q; }},
        {"rightKeys", [](Game& g) { g.rightKeys.right = ALLEGRO_KEY_Q; }},
        {"a draw taken", [](Game& g) { g.wordDraws.next(); }},
        {"a generator word", [](Game& g) { g.wordDraws.words[33] ^= 1u; }},
    };
    const Game world = busyWorld();
    const std::uint64_t checksum = snapshotChecksum(world);
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        Game changed = world;
        change(changed);
        EXPECT_NE(snapshotChecksum(changed), checksum);
        const Bytes bytes = encodeSnapshot(changed);
        const char* problem = nullptr;
        const std::optional<Game> decoded = decodeSnapshot(bytes.data(), bytes.size(), problem);
        ASSERT_TRUE(decoded) << problem;
        EXPECT_EQ(encodeSnapshot(*decoded), bytes);
        EXPECT_EQ(snapshotChecksum(*decoded), snapshotChecksum(changed));
    }
}

// The checksum is that of the bytes, not of the struct's memory: what lies in
// the padding between fields (the bytes after the ball's lock, for one)
// counts for nothing.
TEST(SnapshotFields, TheChecksumIgnoresThePaddingOfTheStruct) {
    alignas(Game) unsigned char zeros[sizeof(Game)];
    alignas(Game) unsigned char ones[sizeof(Game)];
    std::memset(zeros, 0x00, sizeof zeros);
    std::memset(ones, 0xFF, sizeof ones);
    // The same world built field by field over memory that differs.
    Game* onZeros = new (zeros) Game(20.0);
    Game* onOnes = new (ones) Game(20.0);
    makeBusy(*onZeros);
    makeBusy(*onOnes);
    ASSERT_NE(std::memcmp(zeros, ones, sizeof(Game)), 0) << "no padding to tell them apart";
    EXPECT_EQ(snapshotChecksum(*onZeros), snapshotChecksum(*onOnes));
    EXPECT_EQ(encodeSnapshot(*onZeros), encodeSnapshot(*onOnes));
}

// Where the bytes of a field lie: the first byte at which two encodings
// differ, for a change to the field's lowest byte.
std::size_t offsetOf(const Game& world, const std::function<void(Game&)>& change) {
    Game changed = world;
    change(changed);
    const Bytes a = encodeSnapshot(world), b = encodeSnapshot(changed);
    std::size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
    return at;
}

void putLittleEndian(Bytes& bytes, std::size_t at, std::uint64_t value, int size) {
    for (int i = 0; i < size; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

TEST(SnapshotDecoding, BytesNoWorldEncodesToAreRefused) {
    const Game world = busyWorld();
    const Bytes good = encodeSnapshot(world);
    std::uint64_t nanBits;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::memcpy(&nanBits, &nan, sizeof nanBits);
    std::uint64_t infinityBits;
    const double infinity = std::numeric_limits<double>::infinity();
    std::memcpy(&infinityBits, &infinity, sizeof infinityBits);

    struct Case {
        const char* name;
        std::size_t at;
        std::uint64_t value;
        int size;
    };
    const Case cases[] = {
        {"another format", 0, kSnapshotFormat + 1, 1},
        {"a flag of 2", offsetOf(world, [](Game& g) { g.rightComputer = true; }), 2, 1},
        {"a lock flag of 255", offsetOf(world, [](Game& g) { g.ball.hitLock = false; }), 255, 1},
        {"a NaN", offsetOf(world, [](Game& g) { g.ball.vx = std::nextafter(g.ball.vx, 1.0); }), nanBits, 8},
        {"an infinity",
         offsetOf(world, [](Game& g) { g.pauseTimer = std::nextafter(g.pauseTimer, 1.0); }),
         infinityBits, 8},
        {"a negative score", offsetOf(world, [](Game& g) { g.players[1].score = 8; }), 0xFFFFFFFF, 4},
        {"a score that cannot grow", offsetOf(world, [](Game& g) { g.players[0].score = 1; }),
         INT_MAX, 4},
        {"a ninth word", offsetOf(world, [](Game& g) { g.words[1].wordIndex ^= 1; }), kHitWordCount, 1},
        {"more words than places",
         offsetOf(world, [](Game& g) { g.words.push_back(g.words[0]); }), Game::kMostWords + 1, 1},
        {"the generator's place past its ring",
         offsetOf(world, [](Game& g) { g.wordDraws.at = (g.wordDraws.at + 1) % RandomDraws::kLags; }),
         RandomDraws::kLags, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_LE(c.at + c.size, good.size());
        Bytes bad = good;
        putLittleEndian(bad, c.at, c.value, c.size);
        const char* problem = nullptr;
        EXPECT_FALSE(decodeSnapshot(bad.data(), bad.size(), problem));
        EXPECT_NE(problem, nullptr);
    }

    // Cut short anywhere, or with a byte to spare.
    for (std::size_t size = 0; size < good.size(); ++size) {
        const char* problem = nullptr;
        ASSERT_FALSE(decodeSnapshot(good.data(), size, problem)) << size << " bytes";
        ASSERT_NE(problem, nullptr);
    }
    Bytes longer = good;
    longer.push_back(0);
    const char* problem = nullptr;
    EXPECT_FALSE(decodeSnapshot(longer.data(), longer.size(), problem));
    EXPECT_TRUE(decodeSnapshot(good.data(), good.size(), problem)) << problem;
}

// Bytes from the network may have any bit flipped: each such snapshot is
// refused, or holds a world that encodes back to exactly those bytes and
// plays on (the sanitizers of the test build watch the ticks).
TEST(SnapshotDecoding, EveryFlippedBitIsRefusedOrPlaysOn) {
    const Bytes good = encodeSnapshot(busyWorld());
    int refused = 0, taken = 0;
    KeyList keyList;
    for (std::size_t at = 0; at < good.size(); ++at) {
        for (int bit = 0; bit < 8; ++bit) {
            Bytes flipped = good;
            flipped[at] ^= static_cast<std::uint8_t>(1u << bit);
            const char* problem = nullptr;
            std::optional<Game> world = decodeSnapshot(flipped.data(), flipped.size(), problem);
            if (!world) {
                ++refused;
                continue;
            }
            ++taken;
            ASSERT_EQ(encodeSnapshot(*world), flipped) << "byte " << at << ", bit " << bit;
            PlayKeys keys;
            keys.hold(ALLEGRO_KEY_9);
            keys.hold(ALLEGRO_KEY_D);
            for (int tick = 0; tick < 10; ++tick) playTick(*world, keys, kTickSeconds, keyList);
        }
    }
    EXPECT_GT(refused, 0);
    EXPECT_GT(taken, refused);
}

}  // namespace
