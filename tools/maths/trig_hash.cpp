// Evaluates our sine, cosine and arc tangent on a fixed set of arguments
// from every range of trig_arguments and prints, per range and for all, a
// hash of the arguments' bits and of the results' bits:
//   volley-trig-hash [ARGUMENTS_PER_RANGE]     (--help prints this usage)
// Every build, native or WebAssembly, must print the same lines.
#include <cinttypes>
#include <cstdio>

#include "cli/command_line.h"
#include "core/fnv1a.h"
#include "maths/trig_arguments.h"

namespace {

const char* const kProgram = "volley-trig-hash";
const std::uint64_t kDefaultArguments = 100000;
const std::uint64_t kMostArguments = 100000000;

void printUsage() {
    std::printf("usage: %s [ARGUMENTS_PER_RANGE]\n"
                "  hashes our sin, cos and atan2 on ARGUMENTS_PER_RANGE arguments of each range\n"
                "  (default %llu, at most %llu)\n",
                kProgram, static_cast<unsigned long long>(kDefaultArguments),
                static_cast<unsigned long long>(kMostArguments));
}

// FNV-1a over the doubles' bits, a 64-bit word at a step.
struct Hash {
    Fnv1a words;
    void add(double x) { words.addWord(doubleBits(x)); }
    std::uint64_t value() const { return words.hash; }
};

}  // namespace

int main(int argc, char** argv) {
    std::uint64_t count = kDefaultArguments;
    const Request request =
        readOptionalCount(argc, argv, kProgram, "ARGUMENTS_PER_RANGE", kMostArguments, count);
    int status = 0;
    if (doneReading(request, printUsage, status)) return status;

    Hash allArguments, allResults;
    std::uint64_t seed = 1;
    for (const TrigArgumentRange& range : trigArgumentRanges()) {
        ArgumentDraws draws(seed++);
        Hash arguments, results;
        for (std::uint64_t i = 0; i < count; ++i) {
            double first = 0.0, second = 0.0;
            range.draw(draws, first, second);
            const double result = evaluatePortable(range.function, first, second);
            arguments.add(first);
            arguments.add(second);
            results.add(result);
            allArguments.add(first);
            allArguments.add(second);
            allResults.add(result);
        }
        std::printf("%s, %s: %llu arguments %016" PRIx64 ", results %016" PRIx64 "\n", range.functionName,
                    range.rangeName, static_cast<unsigned long long>(count), arguments.value(), results.value());
    }
    std::printf("all: arguments %016" PRIx64 ", results %016" PRIx64 "\n", allArguments.value(), allResults.value());
    return 0;
}
