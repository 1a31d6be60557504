#pragma once

#include <cstdint>
#include <vector>

// The arguments on which our sine, cosine and arc tangent are measured and
// compared between builds: the ranges the game uses and the whole double
// domain, drawn from a fixed generator of whole numbers, so that every build
// draws the same arguments.

enum class TrigFunction { Sin, Cos, Atan2 };

// splitmix64: whole-number arithmetic only, the same sequence everywhere.
class ArgumentDraws {
public:
    explicit ArgumentDraws(std::uint64_t seed) : state(seed) {}
    std::uint64_t next();
    double uniform(double low, double high);  // low + (high - low) * [0, 1)
    double finiteBits();                      // any finite double, by its bits
    // A double with a random sign and significand whose biased exponent is
    // drawn from [lowest, highest] (0: subnormal).
    double withExponentField(int lowest, int highest);

private:
    std::uint64_t state;
};

// A double a few ulps from the double nearest k * pi/2, k up to 2^40 drawn on a
// logarithmic scale, either sign: where reducing an angle cancels the most.
double nearQuarterTurn(ArgumentDraws& draws);

struct TrigArgumentRange {
    TrigFunction function;
    const char* functionName;
    const char* rangeName;
    void (*draw)(ArgumentDraws& draws, double& first, double& second);  // atan2(first, second)
};

const std::vector<TrigArgumentRange>& trigArgumentRanges();

// Our function on the drawn arguments.
double evaluatePortable(TrigFunction function, double first, double second);

std::uint64_t doubleBits(double x);
