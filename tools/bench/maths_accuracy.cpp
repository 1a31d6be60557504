// Measures our sine, cosine and arc tangent against libquadmath's __float128
// functions, range by range, and against the C library's (glibc's) results:
//   volley-maths-accuracy [ARGUMENTS_PER_RANGE]     (--help prints this usage)
// Prints one table row per function and range: the arguments tried, the
// worst error in ulps of the exact result, the share that is not the
// correctly rounded double, the share that differs from the C library's
// result, and the time per call of ours and of the C library's.
#include <time.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "cli/command_line.h"
#include "maths/quad_reference.h"
#include "maths/trig_arguments.h"

namespace {

const char* const kProgram = "volley-maths-accuracy";
const std::uint64_t kDefaultArguments = 1000000;
const std::uint64_t kMostArguments = 1000000000;
const std::size_t kTimedArguments = 100000;  // per range, for the time per call

void printUsage() {
    std::printf("usage: %s [ARGUMENTS_PER_RANGE]\n"
                "  measures our sin, cos and atan2 on ARGUMENTS_PER_RANGE arguments of each range\n"
                "  (default %llu, at most %llu)\n",
                kProgram, static_cast<unsigned long long>(kDefaultArguments),
                static_cast<unsigned long long>(kMostArguments));
}

double systemResult(TrigFunction function, double first, double second) {
    switch (function) {
        case TrigFunction::Sin: return std::sin(first);
        case TrigFunction::Cos: return std::cos(first);
        default: return std::atan2(first, second);
    }
}

double seconds() {
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Nanoseconds per call of `evaluate` over the arguments; the sum of the
// results is kept so that no call can be left out.
template <typename Evaluate>
double nanosecondsPerCall(TrigFunction function, const std::vector<double>& first,
                          const std::vector<double>& second, Evaluate evaluate, double& keep) {
    const double start = seconds();
    for (std::size_t i = 0; i < first.size(); ++i) keep += evaluate(function, first[i], second[i]);
    return (seconds() - start) * 1e9 / static_cast<double>(first.size());
}

}  // namespace

int main(int argc, char** argv) {
    std::uint64_t count = kDefaultArguments;
    const Request request =
        readOptionalCount(argc, argv, kProgram, "ARGUMENTS_PER_RANGE", kMostArguments, count);
    int status = 0;
    if (doneReading(request, printUsage, status)) return status;

    std::printf("| function | range | arguments | worst error (ulp) | not correctly rounded | differs from glibc "
                "| ns per call, ours / glibc |\n|---|---|---:|---:|---:|---:|---:|\n");
    std::uint64_t total = 0;
    double keep = 0.0;
    for (const TrigArgumentRange& range : trigArgumentRanges()) {
        ArgumentDraws draws(0x5eed0000u + total);
        double worst = 0.0;
        std::uint64_t misrounded = 0, differing = 0;
        std::vector<double> timedFirst, timedSecond;
        for (std::uint64_t i = 0; i < count; ++i) {
            double first = 0.0, second = 0.0;
            range.draw(draws, first, second);
            const double ours = evaluatePortable(range.function, first, second);
            const __float128 reference = quadReference(range.function, first, second);
            const double error = ulpError(ours, reference);
            if (!(error <= worst)) worst = error;
            if (!correctlyRounded(ours, reference)) ++misrounded;
            if (doubleBits(ours) != doubleBits(systemResult(range.function, first, second))) ++differing;
            if (timedFirst.size() < kTimedArguments) {
                timedFirst.push_back(first);
                timedSecond.push_back(second);
            }
        }
        const double oursNs = nanosecondsPerCall(range.function, timedFirst, timedSecond, evaluatePortable, keep);
        const double systemNs = nanosecondsPerCall(range.function, timedFirst, timedSecond, systemResult, keep);
        const double n = static_cast<double>(count);
        std::printf("| %s | %s | %llu | %.4f | %.2g %% | %.3g %% | %.0f / %.0f |\n", range.functionName,
                    range.rangeName, static_cast<unsigned long long>(count), worst,
                    100.0 * static_cast<double>(misrounded) / n, 100.0 * static_cast<double>(differing) / n,
                    oursNs, systemNs);
        std::fflush(stdout);
        total += count;
    }
    std::printf("%llu arguments in all (checksum of the timed results %g)\n",
                static_cast<unsigned long long>(total), keep);
    return 0;
}
