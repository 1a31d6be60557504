// /metrics' text, rendered from numbers the test chose, read back line by
// line by a strict reader of the format; the reader shown refusing broken
// texts first, so that its passing means something.
#include <gtest/gtest.h>

#include <string>

#include "exposition_parser.h"
#include "server/counters.h"
#include "server/metrics.h"

namespace {

// Every number different, so that one given for another shows.
MetricsInput chosenNumbers() {
    // Each field gets its own value, and the hall numbers agree with one another as the gauge
    // table below expects.
    MetricsInput input;
    std::uint64_t next = 101;
    // A pointer to member: each counter listed by counterFields() is set through field.value,
    // taking 101, 102 and so on in the list's order.
    for (const CounterField& field : counterFields()) input.counters.*field.value = next++;
    // Refusal counts continue the same run, from reason 1 up to kLastRefusalReason; index 0 is
    // left alone.
    for (std::uint8_t reason = 1; reason <= online::kLastRefusalReason; ++reason) input.counters.refusals[reason] = next++;
    // Nine rooms split as 2 waiting, 5 playing and 2 partner-away; the gauge table expects 9 rooms
    // in all and 7, playing plus partner-away, for volley_rooms_playing.
    input.hall.rooms = 9;
    input.hall.waiting = 2;
    input.hall.playing = 5;
    input.hall.partnerAway = 2;
    input.hall.players = 17;
    input.hall.seated = 14;
    input.openConnections = 21;
    input.messageTime.bounds = kMessageTimeBounds;
    std::uint64_t below = 0;
    // Cumulative counts: below grows by 0, 3, 6 and so on, so the ten bounds hold 0, 3, 9, 18, 30,
    // 45, 63, 84, 108 and 135, never falling.
    for (std::size_t i = 0; i < kMessageTimeBounds.size(); ++i) input.messageTime.atOrBelow.push_back(below += 3 * i);
    // Four observations above the last bound: count 139 against 135 in the last bucket, so +Inf
    // differs from every finite bucket.
    input.messageTime.count = below + 4;
    // 0.3125 is 5/16, exact in binary, so it reads back equal to the double it is compared with.
    input.messageTime.sum = 0.3125;
    return input;
}

}  // namespace

TEST(ExpositionReader, RefusesBrokenTexts) {
    // The good text must read without a problem first, so that each broken text below fails on the
    // one fault its comment names.
    const std::string good = "# HELP a_total A.\n# TYPE a_total counter\na_total 1\n";
    ASSERT_EQ(readExposition(good).problem, "");
    const char* const broken[] = {
        "# HELP a_total A.\n# TYPE a_total counter\na_total 1",                       // no newline at the end
        "# HELP a_total A.\na_total 1\n",                                             // no TYPE
        "# HELP a A.\n# TYPE a counter\na 1\n",                                       // a counter not _total
        "# HELP a A.\n# TYPE a gauge\na 1 2 3\n",                                     // a timestamp and more
        "# HELP a A.\n# TYPE a gauge\na one\n",                                       // no number
        "# HELP a A.\n# TYPE a gauge\n9a 1\n",                                        // a name
        "# HELP a A.\n# TYPE a gauge\na{b=\"c} 1\n",                                  // an open quote
        "# HELP a A.\n# TYPE a gauge\na{b=\"c\",b=\"d\"} 1\n",                        // a label twice
        "# HELP a A.\n# TYPE a gauge\na 1\na 2\n",                                    // a series twice
        "# HELP a A.\n# TYPE a meter\na 1\n",                                         // a type
        "# HELP a A.\n# TYPE a gauge\n# HELP b B.\n# TYPE b gauge\nb 1\na 1\nb 2\n",  // apart
        "# HELP a A.\n# TYPE a gauge\n",                                              // no sample
        "# TYPE a gauge\na 1\n",                                                      // no HELP
        "# HELP h H.\n# TYPE h histogram\nh_bucket{le=\"1\"} 2\nh_bucket{le=\"2\"} 1\n"
        "h_bucket{le=\"+Inf\"} 2\nh_sum 1\nh_count 2\n",                              // a count that falls
        "# HELP h H.\n# TYPE h histogram\nh_bucket{le=\"2\"} 1\nh_bucket{le=\"1\"} 1\n"
        "h_bucket{le=\"+Inf\"} 2\nh_sum 1\nh_count 2\n",                              // bounds that fall
        "# HELP h H.\n# TYPE h histogram\nh_bucket{le=\"1\"} 1\nh_bucket{le=\"+Inf\"} 2\n"
        "h_sum 1\nh_count 3\n",                                                       // +Inf is not _count
        "# HELP h H.\n# TYPE h histogram\nh_bucket{le=\"1\"} 1\nh_sum 1\nh_count 1\n",  // no +Inf
        "# HELP h H.\n# TYPE h histogram\nh_bucket{le=\"+Inf\"} 1\nh_count 1\n",      // no _sum
    };
    // On failure the text is printed, showing which fault the reader let pass.
    for (const char* text : broken) EXPECT_NE(readExposition(text).problem, "") << text;
}

TEST(Metrics, EveryLineReadsAndEveryNumberIsWhereItBelongs) {
    const MetricsInput input = chosenNumbers();
    const Exposition read = readExposition(renderMetrics(input));
    ASSERT_EQ(read.problem, "");
    for (const CounterField& field : counterFields()) {
        // The counter's own name keeps dashes, as in rooms-opened, and the exposition name takes
        // underscores in their place.
        std::string name = std::string("volley_") + field.name + "_total";
        for (char& c : name) c = c == '-' ? '_' : c;
        EXPECT_EQ(read.types.at(name), "counter") << name;
        // at() throws, failing the test, when the series was not rendered; counts from 101 up are
        // exact as doubles.
        EXPECT_EQ(read.samples.at(name), static_cast<double>(input.counters.*field.value)) << name;
    }
    EXPECT_EQ(read.types.at("volley_refusals_total"), "counter");
    for (std::uint8_t reason = 1; reason <= online::kLastRefusalReason; ++reason) {
        // One series per reason, labelled with refusalName, all in the one family whose TYPE was
        // checked just above.
        const std::string series = std::string("volley_refusals_total{reason=\"") +
                                   refusalName(static_cast<online::RefusalReason>(reason)) + "\"}";
        EXPECT_EQ(read.samples.at(series), static_cast<double>(input.counters.refusals[reason])) << series;
    }
    const struct {
        const char* series;
        double value;
    } gauges[] = {
        {"volley_rooms", 9},
        {"volley_rooms_playing", 7},
        {"volley_rooms_by_phase{phase=\"waiting\"}", 2},
        {"volley_rooms_by_phase{phase=\"playing\"}", 5},
        {"volley_rooms_by_phase{phase=\"partner-away\"}", 2},
        {"volley_open_connections", 21},
        {"volley_players", 17},
        {"volley_players_in_rooms", 14},
    };
    for (const auto& gauge : gauges) {
        // The family is the series name up to '{'; with no brace, find gives npos and substr keeps
        // the whole name.
        const std::string family = std::string(gauge.series).substr(0, std::string(gauge.series).find('{'));
        EXPECT_EQ(read.types.at(family), "gauge") << family;
        EXPECT_EQ(read.samples.at(gauge.series), gauge.value) << gauge.series;
    }
    // Every sample accounted for: nothing rendered that this test does not know.
    EXPECT_EQ(read.samples.size(), counterFields().size() + online::kLastRefusalReason + std::size(gauges) +
                                       kMessageTimeBounds.size() + 3);
}

TEST(Metrics, MessageTimeIsAHistogramFromATenthOfAMillisecondToATenthOfASecond) {
    const MetricsInput input = chosenNumbers();
    const Exposition read = readExposition(renderMetrics(input));
    ASSERT_EQ(read.problem, "");
    EXPECT_EQ(read.types.at("volley_message_seconds"), "histogram");
    const struct {
        const char* le;
        std::size_t bound;
    } buckets[] = {{"0.0001", 0}, {"0.00025", 1}, {"0.0005", 2}, {"0.001", 3}, {"0.0025", 4},
                   {"0.005", 5},  {"0.01", 6},    {"0.025", 7},  {"0.05", 8},  {"0.1", 9}};
    // Keeps the table and the bounds the same length, so no bound goes unchecked.
    ASSERT_EQ(std::size(buckets), kMessageTimeBounds.size());
    for (const auto& bucket : buckets) {
        const std::string series = std::string("volley_message_seconds_bucket{le=\"") + bucket.le + "\"}";
        // Each le label must carry its bound's cumulative count, from 0 for 0.0001 up to 135 for
        // 0.1 with chosenNumbers.
        EXPECT_EQ(read.samples.at(series), static_cast<double>(input.messageTime.atOrBelow[bucket.bound])) << series;
    }
    // The +Inf bucket and _count both read 139, the four messages above the last bound included.
    EXPECT_EQ(read.samples.at("volley_message_seconds_bucket{le=\"+Inf\"}"), static_cast<double>(input.messageTime.count));
    EXPECT_EQ(read.samples.at("volley_message_seconds_count"), static_cast<double>(input.messageTime.count));
    EXPECT_EQ(read.samples.at("volley_message_seconds_sum"), 0.3125);
}

TEST(Metrics, TheCountersLineKeepsItsNames) {
    Counters counters;
    counters.roomsOpened = 3;
    counters.writesTimedOut = 4;
    counters.refusals[static_cast<int>(online::RefusalReason::NoSuchRoom)] = 2;
    // line() gives the counters as one text of name=value pairs whose names keep their dashes.
    const std::string line = counters.line();
    // rfind at position 0 matches only a prefix: the line must start with these fields in this
    // order.
    EXPECT_EQ(line.rfind("connections=0 http-requests=0 http-not-found=0 bad-http=0 rooms-opened=3 ", 0), 0u) << line;
    // Found anywhere in the middle: refusals=2 stands beside refused-no-such-room=2, the only
    // reason set, and the spaces at both ends keep a longer name from matching.
    EXPECT_NE(line.find(" accept-paused=0 writes-timed-out=4 refusals=2 refused-version=0 refused-no-such-room=2 "),
              std::string::npos) << line;
}
