#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// What the tools take on their command lines, read strictly: a value a person
// would not have meant is refused with its reason, never bent into range.

// A whole number in plain decimal digits (no sign, space, point or other
// base) from `smallest` to `largest`.
bool parseWholeNumber(const char* text, std::uint64_t smallest, std::uint64_t largest,
                      std::uint64_t& value);

// Bytes in double quotes, at most `longest` of them, with quotes, backslashes
// and anything but printable ASCII escaped, and "..." after when cut: safe to
// print to a terminal.
std::string quoteBytes(std::string_view text, std::size_t longest);

// A value as a message shows it: as it stands when that is unambiguous,
// quoted when it is empty or holds spaces, quotes or unprintable bytes.
std::string shownValue(const char* text);

// Writes "PROGRAM: OPTION VALUE: REASON" to standard error.
void refuseValue(const char* program, const char* option, const char* value, const char* reason);

// True for "--help".
bool isHelpOption(const char* argument);

// True when any argument is "--help": help is given whatever else the line
// holds, even a value the tool would refuse.
bool asksForHelp(int argc, char** argv);

// What a tool's command line asks for: work, its help, or nothing (refused,
// the reason already written).
enum class Request { Run, Help, Refused };

// A tool's refusals of its command line, each giving Request::Refused.
struct Refusals {
    const char* program;
    const char* usage;
    // "PROGRAM: PROBLEM WHAT", then the usage line.
    Request usageError(const char* problem, const char* what) const;
    // "PROGRAM: OPTION VALUE: REASON".
    Request refuse(const char* option, const char* value, const char* reason) const;
};

// True when the tool is done once its command line is read, with the exit
// status: 0 after printing its help (with printHelp), 2 after a refusal.
bool doneReading(Request request, void (*printHelp)(), int& status);

// The command line of a tool that takes one optional count, named `name` in
// its refusal: nothing (`count` keeps its default), "--help", or a whole
// number from 1 to `largest`.
Request readOptionalCount(int argc, char** argv, const char* program, const char* name,
                          std::uint64_t largest, std::uint64_t& count);
