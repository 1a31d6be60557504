// The replay tool's script lines ("DT CODE CODE ...") and its trace line.

#include <climits>
#include <cmath>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "replay/replay_script.h"
#include "world_fixture.h"

namespace {

using namespace std::string_view_literals;

const char* kindName(ReplayLine kind) {
    switch (kind) {
        case ReplayLine::Tick: return "Tick";
        case ReplayLine::Skip: return "Skip";
        case ReplayLine::Malformed: return "Malformed";
    }
    return "?";
}

TEST(ParseReplayLine, GoodLinesGiveTheTickLengthAndTheHeldCodes) {
    struct Case {
        const char* line;
        double dt;
        std::vector<int> codes;
    };
    const Case cases[] = {
        {"0.0625", 0.0625, {}},
        {"0.0625 4 23", 0.0625, {4, 23}},
        {"0.0083333333333333332 82 83 84", kTickSeconds, {82, 83, 84}},
        {"  0.5\t1   4\t", 0.5, {1, 4}},
        {"0 59", 0.0, {59}},
        {"1e-3 36 27", 0.001, {36, 27}},
        {"2 4 4", 2.0, {4, 4}},
        {"0.25 -3 +7", 0.25, {-3, 7}},
        {"0.01 2147483647 -2147483648", 0.01, {INT_MAX, INT_MIN}},
        {"0.0625 29\r", 0.0625, {29}},  // a script saved with CR LF line ends
        {"1e-310", 1e-310, {}},           // below the normal range, but a length all the same
        {"1e6", 1e6, {}},                 // the longest tick a script may ask for
        {"1000000 4", 1e6, {4}},
        {"+0.5", 0.5, {}},
        {"1e-3", 0.001, {}},              // a minus sign in the exponent is no negative length
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ReplayTick tick;
        ASSERT_EQ(kindName(parseReplayLine(c.line, tick)), std::string("Tick"));
        EXPECT_EQ(tick.dt, c.dt);
        EXPECT_EQ(tick.heldKeys, c.codes);
    }
}

TEST(ParseReplayLine, BlankAndCommentLinesAreSkipped) {
    for (const char* line : {"", " ", "\t  ", "#", "# the serve", "#0.0625 4", "#abc"}) {
        SCOPED_TRACE(std::string("'") + line + "'");
        ReplayTick tick;
        EXPECT_EQ(kindName(parseReplayLine(line, tick)), std::string("Skip"));
    }
}

TEST(ParseReplayLine, MalformedLinesAreRejected) {
    const char* const lines[] = {
        "abc",          "x 0.0625",       "0.01 x",          "0.01 4x",
        "0.01 4.5",     "0.01 1e2",       "0.0625,4",        "0.01 - 4",
        "0.01 +",       "-0.01",          "-1 4",            "nan",
        "inf",          "-inf",           "1e999",           "0.01 99999999999",
        "0.01 2147483648", "0.01 -2147483649", "4 0.0625",   ".",
        "0x1p-4",       "infinity",
        // Longer than any tick may be: a speed times it would overflow.
        "1e308",        "1000000.0000001", "1e7",           "1.7976931348623157e308",
        // A minus sign, even on zero: -0 is not the same length as 0.
        "-0",           "-0.0",           "-0e5",            "-1e-400",
    };
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        ReplayTick tick;
        EXPECT_EQ(kindName(parseReplayLine(line, tick)), std::string("Malformed"));
    }
}

TEST(ParseReplayLine, ZeroIsAPositiveZero) {
    for (const char* line : {"0", "0.0", "+0", "0e-5", "1e-400"}) {
        SCOPED_TRACE(line);
        ReplayTick tick;
        tick.dt = 1.0;
        ASSERT_EQ(kindName(parseReplayLine(line, tick)), std::string("Tick"));
        EXPECT_EQ(tick.dt, 0.0);
        EXPECT_FALSE(std::signbit(tick.dt));
    }
}

// A NUL byte would end the line for a C string, and the rest would go unread.
TEST(ParseReplayLine, ALineHoldingANulByteIsMalformed) {
    const std::string_view lines[] = {
        "0.5\0GARBAGE"sv, "\0"sv, "0.5\0"sv, "0.5 4\0"sv, "0.5 \0 4"sv, "# a comment\0"sv,
        "  \0"sv,
    };
    for (std::string_view line : lines) {
        SCOPED_TRACE(quoteScriptLine(line));
        ReplayTick tick;
        EXPECT_EQ(kindName(parseReplayLine(line, tick)), std::string("Malformed"));
    }
}

// The parser keeps the last tick length's text to skip converting it again:
// each line must still read as it does on its own, whatever came before.
TEST(ReplayParser, ALineReadsTheSameAfterAnyOtherLine) {
    const char* const lines[] = {
        "0.5",   "0.5 4",  "0.50",  "0.55",   "0.5x",    "0.5\t29", "-0.5",  "0.5",
        "1e6",   "1e66",   "1e6 4", "1e6",    "1e60",    "0.5,4",    "0.5",   "0.5 x",
        "0.5",   " 0.5",   "0.5\r", "0.5 -3", "# 0.5",   "",         "0.5",   "0.5.5",
        "0.5e1", "0.5",    "0",     "-0",     "0",       "0 59",
    };
    ReplayParser shared;
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        ReplayTick alone, afterOthers;
        const ReplayLine expected = parseReplayLine(line, alone);
        ASSERT_EQ(kindName(shared.parse(line, afterOthers)), std::string(kindName(expected)));
        if (expected != ReplayLine::Tick) continue;
        EXPECT_EQ(afterOthers.dt, alone.dt);
        EXPECT_EQ(std::signbit(afterOthers.dt), std::signbit(alone.dt));
        EXPECT_EQ(afterOthers.heldKeys, alone.heldKeys);
    }
}

TEST(QuoteScriptLine, QuotesAShortPrefixWithUnprintableBytesEscaped) {
    const std::string forty(40, 'x');
    struct Case {
        std::string_view line;
        std::string quoted;
    };
    const Case cases[] = {
        {"abc 4"sv, R"("abc 4")"},
        {""sv, R"("")"},
        {"0.5\0GARBAGE"sv, R"("0.5\x00GARBAGE")"},
        {"\t1\r\x1b[31m\x7f"sv, R"("\x091\x0d\x1b[31m\x7f")"},
        {"caf\xc3\xa9"sv, R"("caf\xc3\xa9")"},  // bytes of UTF-8 are shown, not passed on
        {"say \"hi\" \\n"sv, R"("say \"hi\" \\n")"},
        {forty, "\"" + forty + "\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quoted);
        EXPECT_EQ(quoteScriptLine(c.line), c.quoted);
    }
}

TEST(QuoteScriptLine, ALongLineIsCutAfterFortyBytes) {
    const std::string line = std::string(40, 'a') + "b" + std::string(5000, 'c');
    EXPECT_EQ(quoteScriptLine(line), "\"" + std::string(40, 'a') + "\"...");
    // Escapes count the bytes they stand for, not the characters they take.
    std::string fortyEscapedNuls;
    for (int i = 0; i < 40; ++i) fortyEscapedNuls += "\\x00";
    EXPECT_EQ(quoteScriptLine(std::string(41, '\0')), "\"" + fortyEscapedNuls + "\"...");
}

TEST(ParseReplayLine, ATickReplacesTheCodesOfThePreviousOne) {
    ReplayTick tick;
    ASSERT_EQ(parseReplayLine("0.0625 4 23", tick), ReplayLine::Tick);
    ASSERT_EQ(parseReplayLine("0.5", tick), ReplayLine::Tick);
    EXPECT_EQ(tick.dt, 0.5);
    EXPECT_TRUE(tick.heldKeys.empty());
}

// The world built as the replay tool builds it.
class TraceLineTest : public volley_test::HeadlessWorld {};

std::vector<std::string> splitOnSpaces(const std::string& line) {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, ' ')) fields.push_back(field);
    return fields;
}

TEST_F(TraceLineTest, AFreshWorldGivesTwentyFiveFieldsOnOneLine) {
    const std::string line = traceLine(7, *game, scenery->fadeRate);
    EXPECT_EQ(line.find('\n'), std::string::npos);
    const std::vector<std::string> fields = splitOnSpaces(line);
    ASSERT_EQ(fields.size(), 25u) << line;
    for (const std::string& field : fields) EXPECT_FALSE(field.empty()) << line;
    EXPECT_EQ(line, "7 -1 -1 256 300 0 0 0 0 0 0 256 0 0 0 0 768 0 0 0 0 0 15360 0 0");
}

// Every traced field holds a different value, so a field out of place, a
// next-state field traced instead of the current one, or a double printed
// with fewer than 17 significant digits shows in the line.
TEST_F(TraceLineTest, EachFieldIsInItsPlaceWithSeventeenSignificantDigits) {
    game->pauseTimer = 0.1;
    game->aiDelay = -0.025;
    Ball& ball = game->ball;
    ball.x = 1.5;
    ball.y = 2.5;
    ball.vx = -3.25;
    ball.vy = 4.125;
    ball.nextX = ball.nextY = ball.nextVx = ball.nextVy = ball.nextAngle = 999.0;
    ball.angle = 1e20;
    ball.nextSpin = 1.0 / 3.0;
    ball.hitLock = true;
    ball.hitLockAge = 0.0625;
    Player& left = game->players[0];
    left.x = 10.5;
    left.y = 11.5;
    left.vx = -850.0;
    left.vy = 750.0;
    left.score = 3;
    left.nextX = left.nextY = left.nextVx = left.nextVy = 999.0;
    Player& right = game->players[1];
    right.x = 20.5;
    right.y = -1e-300;
    right.vx = 850.0;
    right.vy = -22.5;
    right.score = 12;
    RandomDraws draws;
    game->words.push_back(HitWord(100, 50, draws));
    game->words.push_back(HitWord(200, 60, draws));
    const int fadeRate = 30720;
    game->leftComputer = true;
    game->rightComputer = false;

    EXPECT_EQ(traceLine(123456, *game, fadeRate),
              "123456 0.10000000000000001 -0.025000000000000001 "
              "1.5 2.5 -3.25 4.125 1e+20 0.33333333333333331 1 0.0625 "
              "10.5 11.5 -850 750 3 "
              "20.5 -1e-300 850 -22.5 12 "
              "2 30720 1 0");

    game->leftComputer = false;
    game->rightComputer = true;
    ball.hitLock = false;
    const std::vector<std::string> fields = splitOnSpaces(traceLine(1, *game, fadeRate));
    ASSERT_EQ(fields.size(), 25u);
    EXPECT_EQ(fields[9], "0");
    EXPECT_EQ(fields[23], "0");
    EXPECT_EQ(fields[24], "1");
}

// A formatter keeps each field's text while its value stays: whatever changes
// between two lines, a kept formatter must write what a fresh one writes.
TEST_F(TraceLineTest, AFormatterKeptFromTickToTickWritesWhatAFreshOneWrites) {
    TraceFormatter kept;
    Ball& ball = game->ball;
    Player& left = game->players[0];
    const std::vector<std::function<void()>> changes = {
        [] {},
        [&] { ball.x = -0.0; },                                  // the same value as 0, other bits
        [&] { ball.x = 0.0; },
        [&] { ball.vy = std::nan(""); left.vx = 850.0; },
        [&] { ball.vy = -std::nan(""); },
        [&] { ball.x = 1.5; ball.y = 2.5; },
        [&] { ball.x = 2.5; ball.y = 1.5; },                     // fields swap values
        [&] { game->pauseTimer = 0.1; left.score = 3; },
        [&] { left.score = 4; },                                 // the others as they were
        [&] { game->pauseTimer = std::nextafter(0.1, 1.0); },    // one bit apart
    };
    for (std::size_t i = 0; i < changes.size(); ++i) {
        SCOPED_TRACE(i);
        changes[i]();
        std::string line;
        kept.append(line, static_cast<long>(i), *game, 15360);
        EXPECT_EQ(line, traceLine(static_cast<long>(i), *game, 15360));
    }
}

}  // namespace
