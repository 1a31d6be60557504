// The command lines the game takes: the local game, hosting and joining, and
// the server addresses a player types. The refusals are held by
// tests/tools/command_lines.sh, on the program itself.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "startup/launch_options.h"

namespace {

using Mode = LaunchOptions::Mode;

// Puts a program name in front as argv[0], as a real command line has one; words is taken by value
// so its strings can be written through data() without touching the caller's cases, and the
// pointers in argv stay valid only for this call.
bool read(std::vector<std::string> words, LaunchOptions& options, std::string& problem) {
    words.insert(words.begin(), "volley");
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    return readLaunchOptions(static_cast<int>(argv.size()), argv.data(), options, problem);
}

TEST(LaunchOptionsTest, EachModeWithItsValues) {
    struct Case {
        std::vector<std::string> words;
        Mode mode;
        std::string host;  // --join's server, or --host's listening address
        unsigned port;
        // The room code's expected text, always in capitals: "abcdefg" on the command line is
        // expected back as "ABCDEFG".
        std::string code;
    };
    const Case cases[] = {
        {{}, Mode::Local, "", 8000, ""},
        {{"--help"}, Mode::Help, "", 8000, ""},
        {{"--version"}, Mode::Version, "", 8000, ""},
        {{"--host"}, Mode::Host, "0.0.0.0", 8000, ""},
        {{"--host", "--port", "9000"}, Mode::Host, "0.0.0.0", 9000, ""},
        {{"--host", "--port", "0"}, Mode::Host, "0.0.0.0", 0, ""},  // any free port
        {{"--host", "--port", "1", "--port", "65535"}, Mode::Host, "0.0.0.0", 65535, ""},  // the last one counts
        {{"--host", "--listen", "127.0.0.1", "--port", "0"}, Mode::Host, "127.0.0.1", 0, ""},
        {{"--host", "--port", "8001", "--listen", "::1"}, Mode::Host, "::1", 8001, ""},
        {{"--join", "127.0.0.1", "ABCDEFG"}, Mode::Join, "127.0.0.1", 8000, "ABCDEFG"},
        {{"--join", "192.168.1.20:8001", "abcdefg"}, Mode::Join, "192.168.1.20", 8001, "ABCDEFG"},
        {{"--join", "volley.example:443", "Z2Z2Z2Z"}, Mode::Join, "volley.example", 443, "Z2Z2Z2Z"},
        {{"--join", "::1", "ABCDEFG"}, Mode::Join, "::1", 8000, "ABCDEFG"},
        {{"--join", "[::1]", "ABCDEFG"}, Mode::Join, "::1", 8000, "ABCDEFG"},
        {{"--join", "[fe80::1]:9", "ABCDEFG"}, Mode::Join, "fe80::1", 9, "ABCDEFG"},
        {{"--join", "wss://volley.example", "ABCDEFG", "--ca", "a.pem"}, Mode::Join, "volley.example", 443, "ABCDEFG"},
    };
    for (const Case& c : cases) {
        std::string said;
        // Joins the words with a trailing space each, so a failing case names its whole command
        // line; an empty command line traces as an empty string.
        for (const std::string& word : c.words) said += word + " ";
        SCOPED_TRACE(said);
        LaunchOptions options;
        std::string problem;
        // ASSERT returns from the whole test, not just this case, because the checks below would
        // read fields a failed read left unset.
        ASSERT_TRUE(read(c.words, options, problem)) << problem;
        EXPECT_EQ(options.mode, c.mode);
        EXPECT_EQ(c.mode == Mode::Join ? options.server.port : options.port, c.port);
        if (c.mode == Mode::Host) {
            EXPECT_EQ(options.listen, c.host);
        }
        if (c.mode == Mode::Join) {
            EXPECT_EQ(options.server.host, c.host);
            EXPECT_EQ(online::roomCodeText(options.code), c.code);
            EXPECT_EQ(options.server.secure, c.words[1].rfind("wss://", 0) == 0);
            // Only the five-word wss case passes --ca, and its file name is words[4]; every other
            // join expects an empty caFile.
            EXPECT_EQ(options.caFile, c.words.size() == 5 ? c.words[4] : "");
        }
    }
}

TEST(LaunchOptionsTest, RefusalsSayWhatIsWrong) {
    struct Case {
        std::vector<std::string> words;
        std::string problem;
    };
    const Case cases[] = {
        {{"--help", "--version"}, "unknown option or extra argument --version"},
        {{"--bogus"}, "unknown option or extra argument --bogus"},
        {{"--host", "--join"}, "unknown option or extra argument --join"},
        {{"--host", "--port", "65536"}, "--port 65536: a port is a whole number from 0 to 65535"},
        {{"--host", "--port", "123456"}, "--port 123456: a port is a whole number from 0 to 65535"},
        {{"--host", "--port", ""}, "--port : a port is a whole number from 0 to 65535"},
        {{"--host", "--listen"}, "no value after --listen"},
        {{"--host", "--listen", "localhost"}, "--listen localhost: not an IP address"},
        {{"--host", "--listen", "127.0.0.1:80"}, "--listen 127.0.0.1:80: not an IP address"},
        {{"--join", "host", "ABCDEFG", "--port"}, "unknown option or extra argument --port"},
        {{"--join", "host:", "ABCDEFG"}, "ADDRESS host:: a port is a whole number from 1 to 65535"},
        {{"--join", "[::1]x", "ABCDEFG"}, "ADDRESS [::1]x: an IPv6 address in brackets is followed by :PORT"},
        {{"--join", "[]:80", "ABCDEFG"}, "ADDRESS []:80: no host before the port"},
        {{"--join", "host", "ABCDEFG", "--ca"}, "no value after --ca"},
        {{"--join", "host", "ABCDEFG", "--ca", "a.pem", "x"}, "unknown option or extra argument x"},
        {{"--join", "ws://host", "ABCDEFG", "--ca", "a.pem"}, "--ca goes with a wss:// address"},
        {{"--join", "http://host", "ABCDEFG"}, "ADDRESS http://host: a server's address starts with ws://"},
        {{"--join", "host", "ABCDEFGH"}, "CODE ABCDEFGH: a room code is 7 letters and digits"},
        {{"--join", "host", "ABCDEFI"}, "CODE ABCDEFI: a room code is 7 letters and digits"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.problem);
        LaunchOptions options;
        std::string problem;
        // EXPECT rather than ASSERT, so one wrong refusal does not hide the cases after it.
        EXPECT_FALSE(read(c.words, options, problem));
        // Matches the expected text as a prefix only, so the message may carry more after it;
        // "--port : ..." is the empty value echoed between the option and the colon.
        EXPECT_EQ(problem.rfind(c.problem, 0), 0u) << problem;
    }
}

}  // namespace
