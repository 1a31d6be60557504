#include "server/redis_waiting.h"

#include <chrono>
#include <cstdio>
#include <random>
#include <set>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <hiredis/async.h>
#include <hiredis/hiredis.h>

#include "server/redis_asio.h"

namespace net = boost::asio;

namespace {

// Every second the registration is renewed, or a new connection tried.
constexpr auto kBeat = std::chrono::seconds(1);
// A process not renewed for this long is dead, and its rooms are not handed
// out: a few beats, so that one late beat does not lose it.
constexpr int kRegisteredSeconds = 3;
// A command unanswered for this long means Redis hangs: the connection is
// let go as if it had closed, and the quick match pairs within this process.
constexpr double kLongestAnswer = 2.0;

const char* const kWaitingKey = "volley:quick";
const char* const kProcessPrefix = "volley:process:";

// Takes the first room waiting on another registered process, atomically
// (a script runs alone): two askers never get the same one. This process's
// own rooms go to the back; a dead process's are dropped on the way.
const char* const kTakeScript = R"(
local count = redis.call('LLEN', KEYS[1])
for i = 1, count do
  local entry = redis.call('LPOP', KEYS[1])
  if not entry then return false end
  local process = string.match(entry, '^([^:]+):')
  if process == ARGV[1] then
    redis.call('RPUSH', KEYS[1], entry)
  elseif process and redis.call('EXISTS', ARGV[2] .. process) == 1 then
    return entry
  end
end
return false
)";

std::string newProcessId() {
    std::random_device random;
    char id[17];
    std::snprintf(id, sizeof id, "%08x%08x", random(), random());
    return id;
}

}  // namespace

struct RedisWaiting::Impl {
    using Answer = std::function<void(const redisReply*)>;
    // A command's answer, held by hiredis until it replies (or is freed).
    struct Pending {
        Impl* owner;
        Answer answer;
    };

    Impl(net::io_context& loop, std::string host, std::uint16_t port, std::function<double()> clock)
        : loop(loop), host(std::move(host)), port(port), clock(std::move(clock)), beat(loop), id(newProcessId()) {}

    std::string entryOf(const online::RoomCode& code) const { return id + ":" + online::roomCodeText(code); }

    void connect() {
        redisAsyncContext* made = redisAsyncConnect(host.c_str(), port);
        if (!made) return tellDown();
        if (made->err) {
            redisAsyncFree(made);
            return tellDown();
        }
        made->data = this;
        attachToAsio(made, loop);
        redisAsyncSetConnectCallback(made, connectedCallback);
        redisAsyncSetDisconnectCallback(made, disconnectedCallback);
        context = made;
    }

    static void connectedCallback(const redisAsyncContext* context, int status) {
        Impl& impl = *static_cast<Impl*>(context->data);
        if (status != REDIS_OK) return impl.lost();
        impl.up = true;
        impl.lastAnswer = impl.clock();
        impl.tellUp();
        impl.renew();
        impl.offerAgain();
    }

    static void disconnectedCallback(const redisAsyncContext* context, int) {
        static_cast<Impl*>(context->data)->lost();
    }

    // The connection is gone (hiredis frees the context itself).
    void lost() {
        context = nullptr;
        up = false;
        if (!stopped) tellDown();
    }

    // Let go of by us: hiredis answers what is out with nothing, which the
    // askers take as an empty list.
    void drop() {
        redisAsyncContext* dropping = context;
        context = nullptr;
        up = false;
        if (dropping) redisAsyncFree(dropping);
    }

    void tellUp() {
        if (told == Told::Up) return;
        told = Told::Up;
        std::fprintf(stderr, "volley-server: Redis at %s:%u answers: the quick match pairs across processes\n",
                     host.c_str(), static_cast<unsigned>(port));
    }

    void tellDown() {
        if (told == Told::Down) return;
        told = Told::Down;
        std::fprintf(stderr, "volley-server: Redis at %s:%u does not answer: the quick match pairs within this process\n",
                     host.c_str(), static_cast<unsigned>(port));
    }

    void everyBeat() {
        beat.expires_after(kBeat);
        beat.async_wait([this](const boost::system::error_code& error) {
            if (error || stopped) return;
            if (!context) {
                connect();
            } else if (up && outstanding > 0 && clock() - lastAnswer > kLongestAnswer) {
                drop();
                tellDown();
            } else if (up) {
                renew();
            }
            everyBeat();
        });
    }

    void renew() {
        command({"SET", kProcessPrefix + id, "1", "EX", std::to_string(kRegisteredSeconds)}, nullptr);
    }

    // Rooms offered while Redis was away (or before it restarted empty).
    void offerAgain() {
        for (const std::string& entry : offered) {
            command({"LREM", kWaitingKey, "0", entry}, nullptr);
            command({"RPUSH", kWaitingKey, entry}, nullptr);
        }
    }

    // Sends a command; its answer (null: no answer, Redis down) comes later,
    // never before this returns.
    void command(const std::vector<std::string>& words, Answer answer) {
        std::vector<const char*> argv;
        std::vector<std::size_t> lengths;
        for (const std::string& word : words) {
            argv.push_back(word.data());
            lengths.push_back(word.size());
        }
        auto* pending = new Pending{this, std::move(answer)};
        if (up && context &&
            redisAsyncCommandArgv(context, replied, pending, static_cast<int>(argv.size()), argv.data(),
                                  lengths.data()) == REDIS_OK) {
            if (outstanding++ == 0) lastAnswer = clock();
            return;
        }
        net::post(loop, [held = std::shared_ptr<Pending>(pending)] {
            if (held->answer && !held->owner->stopped) held->answer(nullptr);
        });
    }

    static void replied(redisAsyncContext*, void* reply, void* data) {
        std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
        Impl& impl = *pending->owner;
        --impl.outstanding;
        impl.lastAnswer = impl.clock();
        if (impl.stopped || !pending->answer) return;
        const auto* answer = static_cast<const redisReply*>(reply);
        pending->answer(answer && answer->type != REDIS_REPLY_ERROR ? answer : nullptr);
    }

    enum class Told { Nothing, Up, Down };
    net::io_context& loop;
    std::string host;
    std::uint16_t port;
    std::function<double()> clock;
    net::steady_timer beat;
    std::string id;
    redisAsyncContext* context = nullptr;
    bool up = false;
    bool stopped = false;
    Told told = Told::Nothing;
    int outstanding = 0;      // commands sent and not answered
    double lastAnswer = 0.0;  // when Redis last answered, or the first of the outstanding went
    std::set<std::string> offered;  // this process's rooms in the list
};

RedisWaiting::RedisWaiting(net::io_context& loop, std::string host, std::uint16_t port, std::function<double()> clock)
    : impl(std::make_unique<Impl>(loop, std::move(host), port, std::move(clock))) {}

RedisWaiting::~RedisWaiting() { stop(); }

void RedisWaiting::start() {
    impl->connect();
    impl->everyBeat();
}

void RedisWaiting::stop() {
    impl->stopped = true;
    impl->beat.cancel();
    impl->drop();
}

bool RedisWaiting::connected() const { return impl->up; }
const std::string& RedisWaiting::processId() const { return impl->id; }

void RedisWaiting::offer(const online::RoomCode& code) {
    const std::string entry = impl->entryOf(code);
    impl->offered.insert(entry);
    impl->command({"RPUSH", kWaitingKey, entry}, nullptr);
}

void RedisWaiting::withdraw(const online::RoomCode& code) {
    const std::string entry = impl->entryOf(code);
    if (impl->offered.erase(entry) == 0) return;
    impl->command({"LREM", kWaitingKey, "0", entry}, nullptr);
}

void RedisWaiting::take(TakeAnswer answer) {
    Impl& self = *impl;
    self.command({"EVAL", kTakeScript, "1", kWaitingKey, self.id, kProcessPrefix},
                 [&self, answer = std::move(answer)](const redisReply* reply) {
                     std::optional<Taken> taken;
                     if (reply && reply->type == REDIS_REPLY_STRING) {
                         const std::string entry(reply->str, reply->len);
                         const std::size_t colon = entry.find(':');
                         Taken room;
                         room.entry = entry;
                         if (colon != std::string::npos && online::readRoomCode(entry.substr(colon + 1), room.code)) {
                             taken = std::move(room);
                         }
                     }
                     answer(std::move(taken), self.clock());
                 });
}

void RedisWaiting::claim(const online::RoomCode& code, ClaimAnswer answer) {
    Impl& self = *impl;
    const std::string entry = self.entryOf(code);
    // Down, the list cannot promise the room to anyone: it is this process's.
    self.command({"LREM", kWaitingKey, "1", entry}, [&self, entry, answer = std::move(answer)](const redisReply* reply) {
        const bool claimed = !reply || (reply->type == REDIS_REPLY_INTEGER && reply->integer == 1);
        self.offered.erase(entry);
        answer(claimed, self.clock());
    });
}

void RedisWaiting::giveBack(const std::string& entry) { impl->command({"LPUSH", kWaitingKey, entry}, nullptr); }
