// Reads a /metrics answer's body from standard input with the tests' one
// reader of Prometheus's text format: status 0 when every line reads and at
// least one counter is there; otherwise the first fault, and status 1.
//   volley-metrics-check < BODY
#include <iostream>
#include <iterator>
#include <string>

#include "../server/exposition_parser.h"

int main() {
    const std::string text{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
    const Exposition read = readExposition(text);
    if (!read.problem.empty()) {
        std::cout << "metrics: " << read.problem << '\n';
        return 1;
    }
    for (const auto& [family, type] : read.types) {
        if (type == "counter") return 0;
    }
    std::cout << "metrics: no counter\n";
    return 1;
}
