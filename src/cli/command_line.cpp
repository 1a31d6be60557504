/*
 * Reads tool command lines strictly and writes refusals to standard error. parseWholeNumber checks
 * the digits and the range, guarding against overflow. shownValue passes a short, plainly
 * printable value through as it stands and quotes anything else with quoteBytes. refuseValue and
 * Refusals print the one-line messages. doneReading turns a Request into an exit status, and
 * readOptionalCount combines these for tools that take at most one count.
 */
#include "cli/command_line.h"

#include <cstdio>
#include <cstring>

namespace {

// Enough for any value a message names.
const std::size_t kShownValueBytes = 60;

// Space, the quote characters and backslash are excluded along with control and non-ASCII bytes,
// since any of them would make an unquoted value ambiguous.
bool plainPrintable(char c) { return c > ' ' && c < 0x7f && c != '"' && c != '\\' && c != '\''; }

}  // namespace

bool parseWholeNumber(const char* text, std::uint64_t smallest, std::uint64_t largest,
                      std::uint64_t& value) {
    if (*text == '\0') return false;
    std::uint64_t number = 0;
    for (const char* digit = text; *digit; ++digit) {
        if (*digit < '0' || *digit > '9') return false;
        const unsigned next = static_cast<unsigned>(*digit - '0');
        // The check comes before multiplying: with next 5, any number above (UINT64_MAX - 5) / 10
        // would wrap once it is multiplied by ten and 5 is added.
        if (number > (UINT64_MAX - next) / 10) return false;
        number = number * 10 + next;
    }
    // value is written only on success, so a caller's default survives a refusal.
    if (number < smallest || number > largest) return false;
    value = number;
    return true;
}

std::string quoteBytes(std::string_view text, std::size_t longest) {
    std::string out = "\"";
    for (char c : text.substr(0, longest)) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte > 0x7e) {
            char escaped[5];
            // escaped holds four characters plus the terminator, so byte 0x07 becomes \x07.
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    out += '"';
    if (text.size() > longest) out += "...";
    return out;
}

std::string shownValue(const char* text) {
    const std::size_t length = std::strlen(text);
    // An empty value is never plain, so it shows as "" rather than vanishing from the message.
    bool plain = length > 0 && length <= kShownValueBytes;
    for (const char* c = text; plain && *c; ++c) plain = plainPrintable(*c);
    return plain ? std::string(text) : quoteBytes(text, kShownValueBytes);
}

void refuseValue(const char* program, const char* option, const char* value, const char* reason) {
    std::fprintf(stderr, "%s: %s %s: %s\n", program, option, shownValue(value).c_str(), reason);
}

Request Refusals::usageError(const char* problem, const char* what) const {
    std::fprintf(stderr, "%s: %s %s\nusage: %s %s\n", program, problem, what, program, usage);
    return Request::Refused;
}

Request Refusals::refuse(const char* option, const char* value, const char* reason) const {
    refuseValue(program, option, value, reason);
    return Request::Refused;
}

bool isHelpOption(const char* argument) { return std::strcmp(argument, "--help") == 0; }

bool asksForHelp(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (isHelpOption(argv[i])) return true;
    }
    return false;
}

bool doneReading(Request request, void (*printHelp)(), int& status) {
    if (request == Request::Help) printHelp();
    status = request == Request::Help ? 0 : 2;
    return request != Request::Run;
}

Request readOptionalCount(int argc, char** argv, const char* program, const char* name,
                          std::uint64_t largest, std::uint64_t& count) {
    // Help counts only as the sole argument; "--help 5" falls through to the argument-count
    // refusal below.
    if (argc == 2 && isHelpOption(argv[1])) return Request::Help;
    if (argc > 2) {
        std::fprintf(stderr, "%s: takes one number at most\n", program);
        return Request::Refused;
    }
    if (argc == 2 && !parseWholeNumber(argv[1], 1, largest, count)) {
        const std::string reason = "not a whole number from 1 to " + std::to_string(largest);
        refuseValue(program, name, argv[1], reason.c_str());
        return Request::Refused;
    }
    return Request::Run;
}
