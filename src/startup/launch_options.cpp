/*
 * Parses the command line by its first argument. No argument runs the local game, --host and
 * --join pass the rest to their own readers, and --help or --version must stand alone. Each reader
 * fills options and, on failure, writes one sentence into problem naming the argument at fault.
 */
#include "startup/launch_options.h"

#include <cstring>

#include <arpa/inet.h>

namespace {

bool readPort(const std::string& text, bool zeroAllowed, std::uint16_t& port) {
    // At most five digits keeps stoul from overflowing or throwing; 65536 passes this check and
    // fails the next one.
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    const unsigned long value = std::stoul(text);
    if (value > 65535 || (value == 0 && !zeroAllowed)) return false;
    port = static_cast<std::uint16_t>(value);
    return true;
}

bool isIpAddress(const char* text) {
    unsigned char address[16];
    // The buffer holds the 16 bytes of an IPv6 address; only the text's form is checked.
    return inet_pton(AF_INET, text, address) == 1 || inet_pton(AF_INET6, text, address) == 1;
}

bool readHost(int argc, char** argv, LaunchOptions& options, std::string& problem) {
    options.mode = LaunchOptions::Mode::Host;
    // Options come in any order after --host, and a repeated one keeps its last value.
    for (int at = 2; at < argc; ++at) {
        const std::string option = argv[at];
        if (option != "--port" && option != "--listen") {
            problem = "unknown option or extra argument " + option;
            return false;
        }
        if (at + 1 >= argc) {
            problem = "no value after " + option;
            return false;
        }
        const char* value = argv[++at];
        if (option == "--listen") {
            if (!isIpAddress(value)) {
                problem = "--listen " + std::string(value) + ": not an IP address of this machine's";
                return false;
            }
            options.listen = value;
        } else if (!readPort(value, true, options.port)) {  // 0 asks for any free port, then printed
            problem = "--port " + std::string(value) + ": a port is a whole number from 0 to 65535";
            return false;
        }
    }
    return true;
}

bool readJoin(int argc, char** argv, LaunchOptions& options, std::string& problem) {
    options.mode = LaunchOptions::Mode::Join;
    if (argc < 4) {
        problem = "--join needs the server's address and the room code";
        return false;
    }
    // The options are read before the address and the code, so an unknown option is reported even
    // when the address is also bad.
    for (int at = 4; at < argc; ++at) {
        if (std::strcmp(argv[at], "--ca") != 0) {
            problem = std::string("unknown option or extra argument ") + argv[at];
            return false;
        }
        if (++at >= argc) {
            problem = "no value after --ca";
            return false;
        }
        options.caFile = argv[at];
    }
    if (!readServerAddress(argv[2], options.server, problem)) return false;
    // This comes after the address is read, since options.server.secure is only set by reading it.
    if (!options.caFile.empty() && !options.server.secure) {
        problem = "--ca goes with a wss:// address";
        return false;
    }
    if (!online::readRoomCode(argv[3], options.code)) {
        problem = std::string("CODE ") + argv[3] +
                  ": a room code is 7 letters and digits, as the host's screen shows it";
        return false;
    }
    return true;
}

}  // namespace

bool readLaunchOptions(int argc, char** argv, LaunchOptions& options, std::string& problem) {
    // Resetting first means no value from an earlier call survives.
    options = LaunchOptions{};
    if (argc < 2) return true;
    const std::string first = argv[1];
    if (first == "--host") return readHost(argc, argv, options, problem);
    if (first == "--join") return readJoin(argc, argv, options, problem);
    if ((first == "--help" || first == "--version") && argc == 2) {
        options.mode = first == "--help" ? LaunchOptions::Mode::Help : LaunchOptions::Mode::Version;
        return true;
    }
    const bool known = first == "--help" || first == "--version";
    // For "--help x" the problem names x; for an unknown first argument it names that argument
    // itself.
    problem = std::string("unknown option or extra argument ") + argv[known ? 2 : 1];
    return false;
}
