/*
 * Runs a redis-server child of the test on a loopback port, with its output sent to /dev/null and
 * nothing saved to disk, and waits until it answers PING. The constructor tries up to five ports
 * from freePort(), each through startOn. startOn keeps pid once the spawn succeeds and sets
 * listening only once the server answers. kill() sends SIGKILL and reaps the child, and restart()
 * reuses the port listening held. A pid of -1 means no child is held, and a listening of 0 means
 * none answers.
 */
#include "redis_process.h"

#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <hiredis/hiredis.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// A port the kernel says is free now; the server takes it a moment later.
std::uint16_t freePort() {
    // The zeroed address leaves the port 0, so the kernel chooses one; 0 is returned if binding or
    // reading it back fails.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    std::uint16_t port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
        port = ntohs(address.sin_port);
    }
    // Closed before returning: the port is free again but not held, so another program may take it
    // first.
    close(fd);
    return port;
}

bool answersPing(std::uint16_t port) {
    const timeval limit{1, 0};
    // One second to connect, so polling a server not yet listening costs little.
    redisContext* context = redisConnectWithTimeout("127.0.0.1", port, limit);
    bool answered = false;
    if (context && !context->err) {
        auto* reply = static_cast<redisReply*>(redisCommand(context, "PING"));
        // PING answers with a status reply; an error or no reply counts as not answering.
        answered = reply && reply->type == REDIS_REPLY_STATUS;
        if (reply) freeReplyObject(reply);
    }
    if (context) redisFree(context);
    return answered;
}

}  // namespace

RedisProcess::RedisProcess() {
    // Another program may take the free port first: a few ports are tried.
    for (int attempt = 0; attempt < 5 && !listening; ++attempt) startOn(freePort());
}

RedisProcess::~RedisProcess() { kill(); }

bool RedisProcess::startOn(std::uint16_t port) {
    const std::string portText = std::to_string(port);
    const char* argv[] = {"redis-server", "--port", portText.c_str(), "--bind", "127.0.0.1", "--save", "",
                          "--appendonly", "no", "--daemonize", "no", "--loglevel", "warning", nullptr};
    // Its banner and warnings are not the test's output.
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    // stdout goes to /dev/null, and stderr is then made a copy of it.
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&quiet, 1, 2);
    const int spawned = posix_spawnp(&pid, "redis-server", &quiet, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0) {
        pid = -1;
        return false;
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
        if (answersPing(port)) {
            listening = port;
            return true;
        }
        int status = 0;
        // WNOHANG checks without blocking; a child that has already ended will never answer.
        if (waitpid(pid, &status, WNOHANG) == pid) {  // it could not listen there
            pid = -1;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill();
    return false;
}

void RedisProcess::kill() {
    // pid is -1 after a failure or a kill; kill(-1) would signal every process the user may
    // signal.
    if (pid <= 0) return;
    ::kill(pid, SIGKILL);
    // Reaped so no zombie stays behind and the port is free before restart takes it again.
    waitpid(pid, nullptr, 0);
    pid = -1;
}

bool RedisProcess::restart() {
    const std::uint16_t port = listening;
    kill();
    // Cleared so port() reads 0 if starting again fails.
    listening = 0;
    // Port 0 means no server was ever started, so none is started now.
    return port && startOn(port);
}
