#pragma once

#include <string>

#include "cli/command_line.h"
#include "fuzz/fuzz_run.h"

// volley-fuzz's command line.

inline constexpr long kDefaultFuzzTicks = 100000;
inline constexpr double kSecondsPerHour = 3600.0;

struct FuzzCommandLine {
    FuzzOptions run;
    std::string scriptPath;         // write the ticks played here when set
    std::string failureScriptPath;  // where a failing run writes its ticks
    bool finalTrace = false;
    bool list = false;
    bool seeded = false;            // else the seed is random
};

// The usage and every option, on standard output.
void printFuzzHelp();

// Reads the options, each value checked for range and sign, an option given
// twice or in conflict with another refused with its reason on standard
// error. Unless given, the seed is random and the failure script is named
// after it.
Request readFuzzCommandLine(int argc, char** argv, FuzzCommandLine& options);
