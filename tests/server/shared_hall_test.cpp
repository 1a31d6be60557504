// The quick match across processes as the hall sees it: two halls, each a
// process, share one waiting list held in memory, whose answers come only
// when the test hands them over, as a real store's would come later.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "online/protocol.h"
#include "server/counters.h"
#include "server/hall.h"
#include "server/input_chain_world.h"
#include "server/shared_waiting.h"
#include "hall_fixture.h"

namespace {

// The store both processes share: rooms by process, and the processes alive.
struct Store {
    struct Entry {
        std::string process;
        online::RoomCode code;
    };
    std::deque<Entry> waiting;
    std::set<std::string> alive;
    bool down = false;  // answers as an unreachable store does: nothing

    std::string entryText(const Entry& entry) const { return entry.process + ":" + online::roomCodeText(entry.code); }
};

// One process's view of the store; each answer waits in `answers` until delivered.
class MemoryWaiting : public SharedWaiting {
public:
    MemoryWaiting(Store& store, std::string process, std::deque<std::function<void()>>& answers)
        : store(store), process(std::move(process)), answers(answers) {
        store.alive.insert(this->process);
    }

    void offer(const online::RoomCode& code) override {
        if (!store.down) store.waiting.push_back({process, code});
    }
    void withdraw(const online::RoomCode& code) override {
        if (store.down) return;
        auto& list = store.waiting;
        list.erase(std::remove_if(list.begin(), list.end(), [&](const Store::Entry& e) { return mine(e, code); }),
                   list.end());
    }
    void take(TakeAnswer answer) override {
        std::optional<Taken> taken;
        auto& list = store.waiting;
        for (auto it = list.begin(); !store.down && it != list.end();) {
            if (it->process == process) {
                ++it;
            } else if (!store.alive.count(it->process)) {
                it = list.erase(it);
            } else {
                taken = Taken{it->code, store.entryText(*it)};
                list.erase(it);
                break;
            }
        }
        answers.push_back([answer, taken] { answer(taken, 0.0); });
    }
    void claim(const online::RoomCode& code, ClaimAnswer answer) override {
        auto& list = store.waiting;
        const auto found = std::find_if(list.begin(), list.end(), [&](const Store::Entry& e) { return mine(e, code); });
        const bool claimed = store.down || found != list.end();
        if (found != list.end() && !store.down) list.erase(found);
        answers.push_back([answer, claimed] { answer(claimed, 0.0); });
    }
    void giveBack(const std::string& entry) override {
        givenBack.push_back(entry);
        Store::Entry back{entry.substr(0, entry.find(':')), {}};
        EXPECT_TRUE(online::readRoomCode(entry.substr(entry.find(':') + 1), back.code)) << entry;
        store.waiting.push_front(back);
    }

    std::vector<std::string> givenBack;

private:
    bool mine(const Store::Entry& entry, const online::RoomCode& code) const {
        return entry.process == process && entry.code == code;
    }
    Store& store;
    std::string process;
    std::deque<std::function<void()>>& answers;
};

// A process: its hall and its view of the store.
struct Process {
    Process(Store& store, const char* name, std::deque<std::function<void()>>& answers)
        : waiting(store, name, answers), hall(Limits{}, counters, outbox, [] { return std::make_unique<InputChainWorld>(); }) {
        hall.shareWaiting(&waiting);
    }
    Counters counters;
    RecordingOutbox outbox;
    MemoryWaiting waiting;
    Hall hall;
};

class SharedHallTest : public ::testing::Test {
protected:
    void ask(Process& process, ConnectionId id) {
        process.hall.opened(id, "127.0.0.1", 0.0);
        Bytes bytes;
        online::encodeQuickMatch(bytes);
        process.hall.received(id, bytes.data(), bytes.size(), 0.0);
    }
    void join(Process& process, ConnectionId id, const online::RoomCode& code) {
        process.hall.opened(id, "127.0.0.1", 0.0);
        Bytes bytes;
        online::encodeJoinRoom(code, bytes);
        process.hall.received(id, bytes.data(), bytes.size(), 0.0);
    }
    void deliver() {
        while (!answers.empty()) {
            auto answer = std::move(answers.front());
            answers.pop_front();
            answer();
        }
    }
    // The types of the messages `id` was sent, return tokens left out.
    std::vector<online::MessageType> sentTo(Process& process, ConnectionId id) {
        std::vector<online::MessageType> types;
        for (const Bytes& bytes : process.outbox.sent[id]) {
            online::Message message;
            EXPECT_TRUE(online::decode(bytes.data(), bytes.size(), online::Direction::FromServer, message));
            if (message.type != online::MessageType::ReturnToken) types.push_back(message.type);
            if (message.type == online::MessageType::RoomOpened || message.type == online::MessageType::GoToRoom) {
                codes[id] = message.code;
            }
        }
        return types;
    }

    using T = online::MessageType;
    const std::vector<T> waits{T::RoomOpened, T::Waiting};
    const std::vector<T> plays{T::RoomOpened, T::MatchStart};
    Store store;
    std::deque<std::function<void()>> answers;
    Process a{store, "a", answers}, b{store, "b", answers};
    std::map<ConnectionId, online::RoomCode> codes;
};

}  // namespace

// Asked of B, the quick match goes to the room waiting on A: the asker is
// told its code, once the list has answered, and its connection closes; its
// join on A starts the match there.
TEST_F(SharedHallTest, AnAskerIsSentToTheRoomWaitingOnAnotherProcess) {
    ask(a, 1);
    EXPECT_TRUE(sentTo(a, 1).empty()) << "nothing before the list answers";
    deliver();
    EXPECT_EQ(sentTo(a, 1), waits);
    ask(b, 2);
    deliver();
    ASSERT_EQ(sentTo(b, 2), std::vector<T>{T::GoToRoom});
    EXPECT_EQ(codes[2], codes[1]);
    EXPECT_TRUE(b.outbox.closed.count(2));
    EXPECT_EQ(b.hall.connectionCount(), 0u);
    EXPECT_EQ(b.hall.roomCount(), 0u);
    EXPECT_EQ(b.counters.quickMatchesSentOn, 1u);
    join(a, 3, codes[2]);
    EXPECT_EQ(sentTo(a, 1), (std::vector<T>{T::RoomOpened, T::Waiting, T::MatchStart}));
    EXPECT_EQ(sentTo(a, 3), std::vector<T>{T::MatchStart});
    EXPECT_TRUE(store.waiting.empty());
}

// A room is not handed out once its player left, nor when its process is
// dead: the asker then waits in a room of its own process.
TEST_F(SharedHallTest, ARoomWhosePlayerLeftOrWhoseProcessDiedIsNotHandedOut) {
    for (bool processDies : {false, true}) {
        SCOPED_TRACE(processDies ? "process dead" : "player left");
        const ConnectionId waiter = processDies ? 11 : 21, asker = waiter + 1;
        ask(a, waiter);
        deliver();
        ASSERT_EQ(sentTo(a, waiter), waits);
        if (processDies) {
            store.alive.erase("a");
        } else {
            a.hall.closed(waiter, 0.0);
            EXPECT_TRUE(store.waiting.empty());
        }
        ask(b, asker);
        deliver();
        EXPECT_EQ(sentTo(b, asker), waits);
        b.hall.closed(asker, 0.0);
        store.alive.insert("a");
        store.waiting.clear();
    }
}

// Two askers on B at once and one room waiting on A: one is sent there, the
// other waits on B, and a third asker on B pairs with it there.
TEST_F(SharedHallTest, OneWaitingRoomGoesToOneAskerOnly) {
    ask(a, 1);
    deliver();
    ask(b, 2);
    ask(b, 3);
    deliver();
    EXPECT_EQ(sentTo(b, 2), std::vector<T>{T::GoToRoom});
    EXPECT_EQ(sentTo(b, 3), waits);
    ASSERT_EQ(store.waiting.size(), 1u);
    ask(b, 4);
    deliver();
    EXPECT_EQ(sentTo(b, 4), plays);
    EXPECT_EQ(codes[4], codes[3]);
    EXPECT_TRUE(store.waiting.empty()) << "a room paired here is no longer offered";
}

// A room another process took is promised to the player sent to it: an
// asker here does not take it, and the player sent still finds it open.
TEST_F(SharedHallTest, ARoomTakenElsewhereStaysForThePlayerSentToIt) {
    ask(a, 1);
    deliver();
    ask(b, 2);
    deliver();
    ASSERT_EQ(sentTo(b, 2), std::vector<T>{T::GoToRoom});
    ask(a, 3);
    deliver();
    EXPECT_EQ(sentTo(a, 3), waits);
    EXPECT_NE(codes[3], codes[1]);
    join(a, 4, codes[2]);
    EXPECT_EQ(sentTo(a, 4), std::vector<T>{T::MatchStart});
    ASSERT_EQ(store.waiting.size(), 1u);
    EXPECT_EQ(store.waiting.front().code, codes[3]);
}

// An asker who goes before the list answers: the room taken for it is given
// back, and a claimed room of this process is offered again.
TEST_F(SharedHallTest, ARoomTakenForAnAskerWhoWentIsGivenBack) {
    ask(a, 1);
    deliver();
    ASSERT_EQ(sentTo(a, 1), waits);
    ask(b, 2);
    b.hall.closed(2, 0.0);
    deliver();
    ASSERT_EQ(b.waiting.givenBack.size(), 1u);
    EXPECT_EQ(b.waiting.givenBack[0], "a:" + online::roomCodeText(codes[1]));
    ask(a, 3);
    a.hall.closed(3, 0.0);
    deliver();
    ASSERT_EQ(store.waiting.size(), 1u) << "claimed for an asker who went, offered again";
    EXPECT_EQ(store.waiting.front().code, codes[1]);
}

// A store that cannot be reached: the quick match pairs within the process.
TEST_F(SharedHallTest, WithTheListDownTheQuickMatchPairsWithinTheProcess) {
    store.down = true;
    ask(a, 1);
    deliver();
    ask(a, 2);
    deliver();
    EXPECT_EQ(sentTo(a, 1), (std::vector<T>{T::RoomOpened, T::Waiting, T::MatchStart}));
    EXPECT_EQ(sentTo(a, 2), plays);
    EXPECT_EQ(codes[1], codes[2]);
}
