// The shared waiting list in a real redis-server, started by the test on a
// free port of 127.0.0.1: processes are RedisWaiting objects on one Asio
// loop, each with its own connection and registration.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include <boost/asio/io_context.hpp>
#include <hiredis/hiredis.h>

#include "online/room_code.h"
#include "redis_process.h"
#include "server/redis_waiting.h"

namespace {

online::RoomCode code(const char* text) {
    online::RoomCode result{};
    EXPECT_TRUE(online::readRoomCode(text, result));
    return result;
}

class RedisWaitingTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(redis.port(), 0) << "no redis-server could be started"; }

    std::unique_ptr<RedisWaiting> process() {
        auto made = std::make_unique<RedisWaiting>(loop, "127.0.0.1", redis.port(), [] { return 0.0; });
        made->start();
        EXPECT_TRUE(runUntil([&] { return made->connected(); })) << "it never connected";
        return made;
    }

    // Runs the loop until `done`, ten seconds at most.
    template <typename Done>
    bool runUntil(Done done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < end) {
            loop.restart();
            loop.run_for(std::chrono::milliseconds(5));
        }
        return done();
    }

    // What a take answers, once it has.
    std::optional<SharedWaiting::Taken> take(RedisWaiting& process) {
        bool answered = false;
        std::optional<SharedWaiting::Taken> taken;
        process.take([&](std::optional<SharedWaiting::Taken> room, double) {
            answered = true;
            taken = std::move(room);
        });
        EXPECT_TRUE(runUntil([&] { return answered; })) << "no answer";
        return taken;
    }

    bool claim(RedisWaiting& process, const online::RoomCode& room) {
        std::optional<bool> claimed;
        process.claim(room, [&](bool answer, double) { claimed = answer; });
        EXPECT_TRUE(runUntil([&] { return claimed.has_value(); })) << "no answer";
        return claimed.value_or(false);
    }

    // A command of the test's own, on a blocking connection of its own.
    long long integer(const std::string& command) {
        redisContext* context = redisConnect("127.0.0.1", redis.port());
        auto* reply = static_cast<redisReply*>(redisCommand(context, command.c_str()));
        const long long value = reply && reply->type == REDIS_REPLY_INTEGER ? reply->integer : -100;
        if (reply) freeReplyObject(reply);
        redisFree(context);
        return value;
    }

    RedisProcess redis;
    boost::asio::io_context loop;
};

}  // namespace

TEST_F(RedisWaitingTest, ARoomOfferedIsTakenOnceAndOnlyByAnotherProcess) {
    auto a = process(), b = process(), c = process();
    a->offer(code("AAAA222"));
    EXPECT_FALSE(take(*a)) << "a process does not take its own room";
    std::optional<SharedWaiting::Taken> first, second;
    int answers = 0;
    // Asked at once by two processes: one gets it.
    b->take([&](std::optional<SharedWaiting::Taken> room, double) { first = room, ++answers; });
    c->take([&](std::optional<SharedWaiting::Taken> room, double) { second = room, ++answers; });
    ASSERT_TRUE(runUntil([&] { return answers == 2; }));
    ASSERT_NE(first.has_value(), second.has_value());
    const SharedWaiting::Taken& taken = first ? *first : *second;
    EXPECT_EQ(online::roomCodeText(taken.code), "AAAA222");
    EXPECT_EQ(taken.entry, a->processId() + ":AAAA222");
    EXPECT_FALSE(take(*b));
    EXPECT_FALSE(claim(*a, code("AAAA222"))) << "taken elsewhere, its player is on the way";

    b->giveBack(taken.entry);
    EXPECT_TRUE(claim(*a, code("AAAA222"))) << "given back, it is this process's again";
    EXPECT_FALSE(take(*b));
}

TEST_F(RedisWaitingTest, ARoomWithdrawnOrOfADeadProcessIsNotHandedOut) {
    auto a = process(), b = process();
    a->offer(code("BBBB333"));
    a->withdraw(code("BBBB333"));
    EXPECT_FALSE(take(*b));

    a->offer(code("CCCC444"));
    // The registration expires within a few seconds unless renewed.
    const std::string registration = "volley:process:" + a->processId();
    const long long left = integer("TTL " + registration);
    EXPECT_GE(left, 1);
    EXPECT_LE(left, 3);
    a->stop();
    EXPECT_EQ(integer("DEL " + registration), 1) << "as if it had expired";
    EXPECT_FALSE(take(*b));
    EXPECT_EQ(integer("LLEN volley:quick"), 0) << "the dead process's room is dropped";
}

// Killed, the store answers nothing and the process says so; started again
// (empty), the process connects by itself and offers its room again.
TEST_F(RedisWaitingTest, RedisKilledAndBackTheRoomsAreOfferedAgain) {
    auto a = process(), b = process();
    a->offer(code("DDDD555"));
    redis.kill();
    EXPECT_TRUE(runUntil([&] { return !a->connected() && !b->connected(); }));
    EXPECT_FALSE(take(*b)) << "answered at once, as an empty list";
    EXPECT_TRUE(claim(*a, code("EEEE666"))) << "down, a process's own room is its own";
    a->offer(code("FFFF777"));
    ASSERT_TRUE(redis.restart());
    EXPECT_TRUE(runUntil([&] { return a->connected() && b->connected(); })) << "not back by itself";
    std::set<std::string> offered;
    EXPECT_TRUE(runUntil([&] {
        if (auto taken = take(*b)) offered.insert(taken->entry);
        return offered.size() == 2;
    })) << "not offered again";
    EXPECT_EQ(offered, (std::set<std::string>{a->processId() + ":DDDD555", a->processId() + ":FFFF777"}));
}
