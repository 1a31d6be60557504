/*
 * Builds the text answered to GET /metrics. It writes each counter as a Prometheus counter, then
 * the refusals labelled by reason, then the hall's gauges, then the message-time histogram. An
 * Exposition collects the text: every family writes its HELP and TYPE lines and then its samples.
 */
#include "server/metrics.h"

#include <cinttypes>
#include <cstdio>

namespace {

// Holds the exposition text as it grows. A family must be written before its samples, because
// Prometheus reads the samples under the HELP and TYPE lines that precede them.
class Exposition {
public:
    void family(const std::string& name, const char* type, const char* help) {
        text += "# HELP " + name + " " + help + "\n";
        text += "# TYPE " + name + " " + type + "\n";
    }
    void sample(const std::string& series, std::uint64_t value) {
        char number[32];
        std::snprintf(number, sizeof number, "%" PRIu64, value);
        text += series + " " + number + "\n";
    }
    void sample(const std::string& series, double value) {
        char number[40];
        // %.17g prints enough digits for the double to read back unchanged, so the histogram's sum
        // loses nothing.
        std::snprintf(number, sizeof number, "%.17g", value);
        text += series + " " + number + "\n";
    }
    std::string text;
};

// The line's names are hyphenated; Prometheus's take underscores, and a
// counter's ends in _total.
std::string counterName(const char* lineName) {
    std::string name = "volley_";
    // Every hyphen becomes an underscore, so a line name "a-b" is written as volley_a_b_total.
    for (const char* c = lineName; *c; ++c) name += *c == '-' ? '_' : *c;
    return name + "_total";
}

std::string bound(double seconds) {
    char text[32];
    // %g keeps the bounds short: 0.00025 prints as "0.00025" and 0.1 prints as "0.1", rather than
    // with trailing zeros.
    std::snprintf(text, sizeof text, "%g", seconds);
    return text;
}

void counters(Exposition& out, const Counters& counters) {
    for (const CounterField& field : counterFields()) {
        const std::string name = counterName(field.name);
        out.family(name, "counter", field.help);
        out.sample(name, counters.*field.value);
    }
    out.family("volley_refusals_total", "counter", "Players refused, by reason.");
    // Reasons run from 1 to kLastRefusalReason, and each one indexes counters.refusals directly.
    // Index 0 is never sampled.
    for (std::uint8_t reason = 1; reason <= online::kLastRefusalReason; ++reason) {
        out.sample(std::string("volley_refusals_total{reason=\"") +
                       refusalName(static_cast<online::RefusalReason>(reason)) + "\"}",
                   counters.refusals[reason]);
    }
}

void gauges(Exposition& out, const MetricsInput& input) {
    const HallGauges& hall = input.hall;
    out.family("volley_rooms", "gauge", "Rooms held, waiting or playing.");
    out.sample("volley_rooms", std::uint64_t{hall.rooms});
    out.family("volley_rooms_playing", "gauge", "Rooms whose match has started.");
    // A room counts as playing both when both players are in it and when the computer plays one
    // side, so this is the sum of two phases.
    out.sample("volley_rooms_playing", std::uint64_t{hall.playing + hall.partnerAway});
    out.family("volley_rooms_by_phase", "gauge", "Rooms by phase: waiting for a player, playing, or one side away.");
    out.sample("volley_rooms_by_phase{phase=\"waiting\"}", std::uint64_t{hall.waiting});
    out.sample("volley_rooms_by_phase{phase=\"playing\"}", std::uint64_t{hall.playing});
    out.sample("volley_rooms_by_phase{phase=\"partner-away\"}", std::uint64_t{hall.partnerAway});
    out.family("volley_open_connections", "gauge", "TCP connections open, the page's and the players'.");
    out.sample("volley_open_connections", std::uint64_t{input.openConnections});
    out.family("volley_players", "gauge", "Players connected by WebSocket.");
    out.sample("volley_players", std::uint64_t{hall.players});
    out.family("volley_players_in_rooms", "gauge", "Players connected and in a room.");
    out.sample("volley_players_in_rooms", std::uint64_t{hall.seated});
}

void histogram(Exposition& out, const std::string& name, const char* help, const Histogram& histogram) {
    out.family(name, "histogram", help);
    for (std::size_t i = 0; i < histogram.bounds.size(); ++i) {
        // Each bucket carries the count of observations at or below its bound, taken as it stands,
        // so the buckets are cumulative just as Prometheus expects.
        out.sample(name + "_bucket{le=\"" + bound(histogram.bounds[i]) + "\"}", histogram.atOrBelow[i]);
    }
    // No observation is above infinity, so the +Inf bucket is always the total count.
    out.sample(name + "_bucket{le=\"+Inf\"}", histogram.count);
    out.sample(name + "_sum", histogram.sum);
    out.sample(name + "_count", histogram.count);
}

}  // namespace

// Families come out in a fixed order: counters, then gauges, then the histogram.
std::string renderMetrics(const MetricsInput& input) {
    Exposition out;
    counters(out, input.counters);
    gauges(out, input);
    histogram(out, "volley_message_seconds",
              "A message's time in the server, from the read of the message that caused it to its write.",
              input.messageTime);
    return out.text;
}
