/*
 * visitGame walks every field of a Game in encoding order and calls one handler per kind of field.
 * Writer turns those calls into little-endian bytes for a ByteBuffer or an Fnv1a sink, and Reader
 * turns bytes back into fields, checking each. Because all three share visitGame, adding or
 * reordering a field changes encoding, decoding and checksum together. Encodings of the old layout
 * then no longer decode, which the format byte marks.
 */
#include "world/snapshot.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "core/fnv1a.h"

namespace {

// The fields, in the order of the encoding. `fields` gets each one by its
// kind: a number (double), an int, a score, a flag, a small index below a
// limit, a 32-bit word; and the words as a list. GameType is Game or
// const Game, so that the one list serves writing and reading.
template <typename BallType, typename Fields>
void visitBall(BallType& ball, Fields& fields) {
    fields.flag(ball.hitLock);
    // The ball takes one flag byte and 13 numbers of 8 bytes: 105 bytes.
    for (auto* number : {&ball.hitLockAge, &ball.x, &ball.y, &ball.vx, &ball.vy, &ball.nextX,
                         &ball.nextY, &ball.nextVx, &ball.nextVy, &ball.angle, &ball.nextAngle,
                         &ball.nextSpin, &ball.radius}) {
        fields.number(*number);
    }
}

template <typename KeysType, typename Fields>
void visitKeys(KeysType& keys, Fields& fields) {
    fields.integer(keys.left);
    fields.integer(keys.right);
    fields.integer(keys.jump);
}

template <typename PlayerType, typename Fields>
void visitPlayer(PlayerType& player, Fields& fields) {
    fields.score(player.score);
    for (auto* number : {&player.x, &player.y, &player.vx, &player.vy, &player.nextX, &player.nextY,
                         &player.nextVx, &player.nextVy, &player.radius}) {
        fields.number(*number);
    }
    visitKeys(player.keys, fields);
}

template <typename WordType, typename Fields>
void visitWord(WordType& word, Fields& fields) {
    fields.integer(word.x);
    fields.integer(word.y);
    fields.number(word.life);
    fields.number(word.fadeTime);
    // On reading, an index at or above kHitWordCount is refused.
    fields.index(word.wordIndex, kHitWordCount);
    fields.number(word.angle);
    fields.number(word.spin);
}

template <typename GameType, typename Fields>
void visitGame(GameType& game, Fields& fields) {
    fields.number(game.pauseTimer);
    fields.number(game.aiDelay);
    fields.flag(game.leftComputer);
    fields.flag(game.rightComputer);
    fields.flag(game.leftAway);
    fields.flag(game.rightAway);
    visitBall(game.ball, fields);
    visitPlayer(game.players[0], fields);
    visitPlayer(game.players[1], fields);
    // The edges go left, bottom, right, top. This order belongs to the format, and swapping two
    // would mis-read earlier encodings.
    for (auto* edge : {&game.net.left, &game.net.bottom, &game.net.right, &game.net.top}) {
        fields.number(*edge);
    }
    // Only live words go out, after their count, so expired places never reach the bytes or the
    // checksum.
    fields.words(game.words, [&fields](auto& word) { visitWord(word, fields); });
    visitKeys(game.leftKeys, fields);
    visitKeys(game.rightKeys, fields);
    // Every word of the generator's ring is written, then its place. On reading, the place must be
    // below kLags.
    for (auto& word : game.wordDraws.words) fields.word32(word);
    fields.index(game.wordDraws.at, RandomDraws::kLags);
}

// Lays the fields out as bytes into a sink: a buffer, or a running checksum.
template <typename Sink>
class Writer {
public:
    explicit Writer(Sink& sink) : sink(sink) {}

    // The double's bit pattern is copied whole, so -0.0 and subnormals survive exactly.
    void number(const double& value) {
        std::uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        put(bits, 8);
    }
    // Example: -1 is written FF FF FF FF, and Reader casts it back to -1.
    void integer(const int& value) { put(static_cast<std::uint32_t>(value), 4); }
    void score(const int& value) { integer(value); }
    void flag(const bool& value) { put(value ? 1u : 0u, 1); }
    // The limit is not checked when writing. The overload only fixes the width, one byte or four,
    // by the field's type.
    void index(const std::uint8_t& value, int) { put(value, 1); }
    void index(const std::uint32_t& value, std::uint32_t) { put(value, 4); }
    void word32(const std::uint32_t& value) { put(value, 4); }
    template <typename Visit>
    void words(const Game::Words& words, Visit visit) {
        // One byte holds the count. A Words list holds at most 32, so it always fits.
        put(words.size(), 1);
        for (const HitWord& word : words) visit(word);
    }

private:
    void put(std::uint64_t value, int bytes) {
        // Lowest byte first: put(0x0102, 2) adds 0x02, then 0x01.
        for (int i = 0; i < bytes; ++i) sink.add(static_cast<std::uint8_t>(value >> (8 * i)));
    }

    Sink& sink;
};

// More than any encoding takes: under 1.6 KB with every place for a word taken.
const std::size_t kRoomForASnapshot = 2048;

struct ByteBuffer {
    std::vector<std::uint8_t> bytes;
    void add(std::uint8_t byte) { bytes.push_back(byte); }
};

// Reads the fields back, checking each; the first problem stops the reading.
class Reader {
public:
    Reader(const std::uint8_t* bytes, std::size_t size) : at(bytes), end(bytes + size) {}

    void number(double& value) {
        const std::uint64_t bits = take(8);
        std::memcpy(&value, &bits, sizeof value);
        if (!std::isfinite(value)) refuse("a number is not finite");
    }
    void integer(int& value) { value = static_cast<int>(static_cast<std::uint32_t>(take(4))); }
    void score(int& value) {
        integer(value);
        // INT_MAX is refused because one more point would overflow it. INT_MAX - 1 still passes.
        if (value < 0 || value == INT_MAX) refuse("a score is out of range");
    }
    void flag(bool& value) {
        const std::uint64_t byte = take(1);
        // Example: byte 2 is refused. After any refusal take gives 0, so reading carries on with
        // zeros.
        if (byte > 1) refuse("a flag is neither 0 nor 1");
        value = byte == 1;
    }
    void index(std::uint8_t& value, int limit) {
        value = static_cast<std::uint8_t>(take(1));
        if (value >= limit) refuse("a hit word's text is out of range");
    }
    void index(std::uint32_t& value, std::uint32_t limit) {
        value = static_cast<std::uint32_t>(take(4));
        if (value >= limit) refuse("the generator's place is out of range");
    }
    void word32(std::uint32_t& value) { value = static_cast<std::uint32_t>(take(4)); }
    template <typename Visit>
    void words(Game::Words& words, Visit visit) {
        words.clear();
        const std::uint64_t count = take(1);
        if (count > Game::kMostWords) refuse("more hit words than the world holds");
        // The !problem test stops the loop at once after a refused count, so no more than
        // kMostWords words are pushed.
        for (std::uint64_t i = 0; i < count && !problem; ++i) {
            HitWord word;
            visit(word);
            words.push_back(word);
        }
    }

    bool finished() {
        // Only a reading with no refusal that used every byte succeeds. Trailing bytes get their
        // own reason.
        if (!problem && at != end) refuse("bytes are left over after the world");
        return !problem;
    }
    const char* problem = nullptr;

private:
    // The next bytes as a little-endian number; 0 once a problem was found.
    std::uint64_t take(int bytes) {
        // After the first refusal every take returns 0 without moving, so the visit runs to its
        // end with no per-handler guard.
        if (problem) return 0;
        // Comparing end - at with the bytes wanted keeps the pointer within the input.
        if (end - at < bytes) {
            refuse("the bytes end before the world does");
            return 0;
        }
        std::uint64_t value = 0;
        for (int i = 0; i < bytes; ++i) value |= std::uint64_t{at[i]} << (8 * i);
        at += bytes;
        return value;
    }
    void refuse(const char* why) {
        // Only the first reason is kept. Later ones, caused by the zeros, are dropped.
        if (!problem) problem = why;
    }

    const std::uint8_t* at;
    const std::uint8_t* end;
};

}  // namespace

std::vector<std::uint8_t> encodeSnapshot(const Game& game) {
    ByteBuffer buffer;
    buffer.bytes.reserve(kRoomForASnapshot);
    // The format byte leads, outside the visit, so decodeSnapshot can check it before reading any
    // field.
    buffer.add(kSnapshotFormat);
    Writer<ByteBuffer> writer(buffer);
    visitGame(game, writer);
    return std::move(buffer.bytes);
}

std::optional<Game> decodeSnapshot(const std::uint8_t* bytes, std::size_t size, const char*& problem) {
    problem = nullptr;
    // size is tested first, so an empty input is refused without reading bytes[0].
    if (size == 0 || bytes[0] != kSnapshotFormat) {
        problem = "not a snapshot of this format";
        return std::nullopt;
    }
    // The radius given here does not matter: the visit overwrites every field, the radius
    // included.
    Game game(0.0);
    Reader reader(bytes + 1, size - 1);
    visitGame(game, reader);
    if (!reader.finished()) {
        problem = reader.problem;
        return std::nullopt;
    }
    return game;
}

std::uint64_t snapshotChecksum(const Game& game) {
    Fnv1a checksum;
    // The checksum takes the format byte too, so it hashes exactly the bytes encodeSnapshot would
    // give.
    checksum.add(kSnapshotFormat);
    Writer<Fnv1a> writer(checksum);
    visitGame(game, writer);
    return checksum.hash;
}
