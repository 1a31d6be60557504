#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "server/counters.h"
#include "server/hall.h"

// The server's numbers in Prometheus's text exposition format, version
// 0.0.4, as GET /metrics answers them.
inline constexpr const char* kMetricsContentType = "text/plain; version=0.0.4";

// Upper bounds, in seconds, of the buckets of a message's time in the
// server: 0.1 ms to 100 ms, about three a decade.
inline const std::vector<double> kMessageTimeBounds = {0.0001, 0.00025, 0.0005, 0.001, 0.0025,
                                                       0.005,  0.01,    0.025,  0.05,  0.1};

// A histogram as Prometheus takes it: for each bound, the observations at or
// below it (so never fewer than the bound before); and all of them, and their sum.
struct Histogram {
    std::vector<double> bounds;
    std::vector<std::uint64_t> atOrBelow;
    std::uint64_t count = 0;
    double sum = 0.0;
};

struct MetricsInput {
    Counters counters;
    HallGauges hall;
    std::size_t openConnections = 0;  // TCP: the page's and the players'
    Histogram messageTime;            // seconds, a message's read to its answer's write
};

std::string renderMetrics(const MetricsInput& input);
