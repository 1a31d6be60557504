/*
 * Runs the relay under python3 with its standard input and output on pipes, reads the port it
 * reports on its first line, and keeps only the write end of its input pipe. On a pipe or spawn
 * failure pid stays -1 and port() stays 0, and the destructor then only closes that input pipe.
 */
#include "relay_process.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

RelayProcess::RelayProcess(std::uint16_t target, const std::vector<std::string>& arguments) {
    int toRelay[2], fromRelay[2];
    if (pipe(toRelay) != 0) return;
    if (pipe(fromRelay) != 0) {
        close(toRelay[0]);
        close(toRelay[1]);
        return;
    }
    std::vector<std::string> words = {"python3", VOLLEY_RELAY_SCRIPT, "--target", std::to_string(target),
                                      "--seconds", "120"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // argv points into `words`, so `words` must stay alive until the spawn call has returned.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toRelay[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromRelay[1], 1);
    // The child drops the parent's ends, so its standard input reaches end of file once the parent
    // closes `input`.
    posix_spawn_file_actions_addclose(&actions, toRelay[1]);
    posix_spawn_file_actions_addclose(&actions, fromRelay[0]);
    const bool spawned = posix_spawnp(&pid, "python3", &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    // These ends belong to the child alone from here on.
    close(toRelay[0]);
    close(fromRelay[1]);
    input = toRelay[1];
    if (!spawned) {
        pid = -1;
        close(fromRelay[0]);
        return;
    }
    // Its first line: "relay: listening on 127.0.0.1:PORT".
    FILE* output = fdopen(fromRelay[0], "r");
    char line[128] = {};
    if (output && std::fgets(line, sizeof line, output)) {
        const char* colon = std::strrchr(line, ':');
        if (colon) listening = static_cast<std::uint16_t>(std::atoi(colon + 1));
    }
    // fclose also closes fromRelay[0], so the relay's later output is never read.
    if (output) std::fclose(output);
}

RelayProcess::~RelayProcess() {
    if (input >= 0) close(input);
    if (pid <= 0) return;
    // Closing its input ends it; a relay that has not gone after two seconds is stopped.
    for (int tries = 0; tries < 200; ++tries) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return;
        usleep(10000);
    }
    // The blocking waitpid reaps the killed child before the destructor returns.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}
