/*
 * Checks Prometheus text exposition line by line and keeps the first line it cannot take, with the
 * reason. readExposition reads HELP and TYPE comments and samples in order, using validName,
 * readValue and readLabels from the exposition namespace, and familyOf to give a histogram's
 * suffixed series its family. A TYPE has to come before its family's first sample, and each
 * family's lines have to stay together. Once every line is read, it checks each typed family as a
 * whole.
 */
#pragma once

// A reader of Prometheus's text exposition format (0.0.4), strict about
// every line, for the tests of GET /metrics: what it reads, or the first
// line it cannot take and why.
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

struct Exposition {
    std::map<std::string, std::string> types;   // family: its TYPE
    std::map<std::string, std::string> helps;   // family: its HELP
    // The label values in these keys are unescaped, so a value holding a quote appears raw between
    // the quotes.
    std::map<std::string, double> samples;      // series as written, labels in order: value
    std::string problem;                        // empty: every line read
};

namespace exposition {

inline bool nameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':'; }
inline bool nameChar(char c) { return nameStart(c) || (c >= '0' && c <= '9'); }

// With label set, a colon is refused anywhere, so "a:b" is a valid metric name but not a valid
// label name.
inline bool validName(const std::string& name, bool label = false) {
    if (name.empty() || !nameStart(name[0]) || (label && name[0] == ':')) return false;
    for (char c : name) {
        if (!nameChar(c) || (label && c == ':')) return false;
    }
    return true;
}

// The family a sample belongs to: a histogram's series carry a suffix.
inline std::string familyOf(const std::string& name, const std::map<std::string, std::string>& types) {
    for (const char* suffix : {"_bucket", "_sum", "_count"}) {
        const std::string end = suffix;
        // The strict greater-than keeps a bare "_count" as its own family; "rtt_bucket" maps to
        // "rtt" only when "rtt" is typed histogram, otherwise it stays "rtt_bucket".
        if (name.size() > end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0) {
            const std::string base = name.substr(0, name.size() - end.size());
            const auto found = types.find(base);
            if (found != types.end() && found->second == "histogram") return base;
        }
    }
    return name;
}

inline bool readValue(const std::string& text, double& value) {
    if (text == "+Inf") value = INFINITY;
    else if (text == "-Inf") value = -INFINITY;
    else if (text == "NaN") value = NAN;
    else {
        // strtod on an empty string stops at once with end at the terminator and value 0, so
        // without this check "" would pass as zero.
        if (text.empty()) return false;
        char* end = nullptr;
        value = std::strtod(text.c_str(), &end);
        // Rejecting any x, n or i leaves out the hex, "nan" and "inf" spellings strtod would take,
        // so only the exact +Inf, -Inf and NaN above give special values; "1e3" still passes.
        // Trailing text such as "1 5" leaves end short of the terminator.
        if (*end != '\0' || text.find_first_of("xXnNiI") != std::string::npos) return false;
    }
    return true;
}

// `{name="value",...}` from `at`; the labels in order; false when malformed.
inline bool readLabels(const std::string& line, std::size_t& at, std::vector<std::pair<std::string, std::string>>& labels) {
    // Expects line[at] to be the opening brace; "{}" gives no labels and succeeds.
    ++at;  // the brace
    std::set<std::string> seen;
    while (at < line.size() && line[at] != '}') {
        std::size_t nameEnd = at;
        while (nameEnd < line.size() && nameChar(line[nameEnd])) ++nameEnd;
        const std::string name = line.substr(at, nameEnd - at);
        // The set makes a repeated label name in one sample a failure.
        if (!validName(name, true) || !seen.insert(name).second) return false;
        // compare gives nonzero when fewer than two characters remain, so a name at the end of the
        // line fails here.
        if (line.compare(nameEnd, 2, "=\"") != 0) return false;
        at = nameEnd + 2;
        std::string value;
        while (at < line.size() && line[at] != '"') {
            if (line[at] == '\\') {
                if (at + 1 >= line.size()) return false;
                const char escaped = line[at + 1];
                if (escaped == 'n') value += '\n';
                else if (escaped == '\\' || escaped == '"') value += escaped;
                else return false;
                at += 2;
            } else {
                value += line[at++];
            }
        }
        if (at >= line.size()) return false;
        ++at;  // the closing quote
        labels.emplace_back(name, value);
        // A comma before the closing brace is allowed: {a="1",} reads as one label.
        if (at < line.size() && line[at] == ',') ++at;
    }
    // On success at points just past the closing brace.
    if (at >= line.size()) return false;
    ++at;  // the closing brace
    return true;
}

}  // namespace exposition

// Reads the whole text; then checks each histogram (buckets by rising le,
// counts that never fall, +Inf last and equal to _count, a _sum) and that
// every counter's name ends in _total with a value not below zero.
inline Exposition readExposition(const std::string& text) {
    using namespace exposition;
    Exposition out;
    // Returns a copy of what was read so far with problem set to, for example, `a value: "x
    // 1.2.3"`, and every caller returns it at once.
    auto fail = [&out](const std::string& line, const std::string& why) {
        out.problem = why + ": \"" + line + "\"";
        return out;
    };
    if (text.empty() || text.back() != '\n') return fail(text.substr(0, 40), "no newline at the end");
    std::istringstream lines(text);
    std::string line;
    // current is the family whose samples are in progress; a family moves into closed when a
    // sample of another family begins.
    std::set<std::string> closed;  // families whose samples are over: theirs come together
    std::string current;
    std::map<std::string, std::vector<std::pair<double, double>>> buckets;  // family: (le, count)
    while (std::getline(lines, line)) {
        if (line.empty()) return fail(line, "an empty line");
        if (line[0] == '#') {
            std::istringstream words(line);
            std::string hash, keyword, name;
            // A line starting "#HELP" fails because hash then reads "#HELP".
            words >> hash >> keyword >> name;
            if (hash != "#" || (keyword != "HELP" && keyword != "TYPE")) return fail(line, "a comment");
            if (!validName(name)) return fail(line, "a family's name");
            std::string rest;
            std::getline(words, rest);
            // Exactly one separating space is removed, so a trailing space after a TYPE makes it
            // unknown, while HELP text keeps any further spaces.
            if (rest.empty() || rest[0] != ' ' || rest.size() < 2) return fail(line, "nothing after the name");
            rest.erase(0, 1);
            if (keyword == "HELP") {
                if (!out.helps.emplace(name, rest).second) return fail(line, "a second HELP");
            } else {
                if (rest != "counter" && rest != "gauge" && rest != "histogram" && rest != "summary" && rest != "untyped") {
                    return fail(line, "an unknown type");
                }
                if (!out.types.emplace(name, rest).second) return fail(line, "a second TYPE");
            }
            // This runs after the HELP or TYPE is stored, so a HELP placed after its family's
            // samples fails here.
            if (closed.count(name) || name == current) return fail(line, "a family's words after its samples");
            continue;
        }
        std::size_t at = 0;
        while (at < line.size() && nameChar(line[at])) ++at;
        const std::string name = line.substr(0, at);
        if (!validName(name)) return fail(line, "a sample's name");
        std::vector<std::pair<std::string, std::string>> labels;
        if (at < line.size() && line[at] == '{' && !readLabels(line, at, labels)) return fail(line, "labels");
        // The value has to be the rest of the line, so a sample with a timestamp, "x_total 1
        // 1700000000", fails in readValue.
        if (at >= line.size() || line[at] != ' ') return fail(line, "no value");
        double value = 0.0;
        if (!readValue(line.substr(at + 1), value)) return fail(line, "a value");
        const std::string family = familyOf(name, out.types);
        const auto type = out.types.find(family);
        if (type == out.types.end()) return fail(line, "a sample before its TYPE");
        if (family != current) {
            // For a, b, a: the second a finds a in closed and fails.
            if (closed.count(family)) return fail(line, "a family's samples apart");
            if (!current.empty()) closed.insert(current);
            current = family;
        }
        std::string series = name;
        if (!labels.empty()) {
            series += "{";
            for (std::size_t i = 0; i < labels.size(); ++i) {
                series += (i ? "," : "") + labels[i].first + "=\"" + labels[i].second + "\"";
            }
            series += "}";
        }
        if (!out.samples.emplace(series, value).second) return fail(line, "a series twice");
        if (type->second == "counter") {
            // familyOf strips only histogram suffixes, so a counter's TYPE has to name the full
            // "_total" name.
            if (name.size() < 6 || name.compare(name.size() - 6, 6, "_total") != 0) return fail(line, "a counter not named _total");
            // Written negated so that NaN fails as well.
            if (!(value >= 0.0)) return fail(line, "a counter below zero");
        }
        if (type->second == "histogram" && name == family + "_bucket") {
            double le = 0.0;
            // le has to be the only label, and "+Inf" reads as infinity.
            if (labels.size() != 1 || labels[0].first != "le" || !readValue(labels[0].second, le)) return fail(line, "a bucket's le");
            auto& seen = buckets[family];
            // A bucket le=0.1 with count 3 followed by le=0.5 with count 2 fails, as does an le
            // that repeats or drops.
            if (!seen.empty() && (le <= seen.back().first || value < seen.back().second)) {
                return fail(line, "buckets out of order, or a count that falls");
            }
            seen.emplace_back(le, value);
        }
    }
    for (const auto& [family, type] : out.types) {
        if (!out.helps.count(family)) return fail(family, "no HELP");
        if (type != "histogram") {
            bool any = false;
            // The labels are cut off each series key before its family is found.
            for (const auto& sample : out.samples) any = any || familyOf(sample.first.substr(0, sample.first.find('{')), out.types) == family;
            if (!any) return fail(family, "a family with no sample");
            continue;
        }
        // operator[] gives an empty list for a histogram with no buckets, and that fails the check
        // below.
        const auto& seen = buckets[family];
        const auto count = out.samples.find(family + "_count");
        // For example, a +Inf bucket of 7 needs "_count 7" and a "_sum" series.
        if (seen.empty() || !std::isinf(seen.back().first) || count == out.samples.end() ||
            count->second != seen.back().second || !out.samples.count(family + "_sum")) {
            return fail(family, "a histogram without +Inf, _count equal to it, or _sum");
        }
    }
    return out;
}
