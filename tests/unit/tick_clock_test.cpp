// Timer events turned into ticks: dt from the events' timestamps, and the
// waiting events dropped once the process has fallen a quarter second behind.

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "core/tick_rate.h"
#include "tick/tick_clock.h"

namespace {

using Use = TickClock::Use;

struct Event {
    double time;  // the event's timestamp
    double now;   // the clock when the loop takes it
};

struct Outcome {
    Use use;
    double dt;  // for RunTick
};

std::vector<Outcome> play(double startTime, const std::vector<Event>& events) {
    TickClock clock(startTime);
    std::vector<Outcome> outcomes;
    for (const Event& e : events) {
        double dt = -1.0;
        const Use use = clock.take(e.time, e.now, dt);
        outcomes.push_back({use, use == Use::RunTick ? dt : -1.0});
    }
    return outcomes;
}

void expectOutcomes(const std::vector<Outcome>& got, const std::vector<Outcome>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(static_cast<int>(got[i].use), static_cast<int>(want[i].use));
        if (want[i].use == Use::RunTick) {
            EXPECT_NEAR(got[i].dt, want[i].dt, 1e-12);
        }
    }
}

const double T = kTickSeconds;

TEST(TickClock, EveryTimelyEventIsATickMeasuredFromThePreviousOne) {
    // The first tick is measured from the clock read after the timer started.
    expectOutcomes(play(10.0, {{10.0 + T, 10.0 + T + 0.001},
                               {10.0 + 2 * T, 10.0 + 2 * T + 0.002},
                               {10.0 + 3 * T, 10.0 + 3 * T}}),
                   {{Use::RunTick, T}, {Use::RunTick, T}, {Use::RunTick, T}});
}

TEST(TickClock, ALateButNotStaleEventIsStillATickOfTheTimersSpacing) {
    // A window a little behind plays every waiting event, each a whole tick.
    expectOutcomes(play(0.0, {{T, 0.2}, {2 * T, 0.2 + 0.004}, {3 * T, 0.25 + 3 * T}}),
                   {{Use::RunTick, T}, {Use::RunTick, T}, {Use::RunTick, T}});
}

// Stopped for a minute after tick 2: the event stamped 3T comes out a minute
// late. It and those waiting behind it are dropped, the first event after the
// resume only sets the time, and play goes on with ticks of the timer's spacing.
TEST(TickClock, AfterAStopTheWaitingEventsAreDroppedAndTheNextOneResyncs) {
    const double resume = 60.0;
    expectOutcomes(play(0.0, {{T, T},
                              {2 * T, 2 * T},
                              {3 * T, resume},
                              {resume + 0.001, resume + 0.002},
                              {resume + 0.001 + T, resume + 0.001 + T},
                              {resume + 0.001 + 2 * T, resume + 0.001 + 2 * T}}),
                   {{Use::RunTick, T},
                    {Use::RunTick, T},
                    {Use::DropWaiting, 0},
                    {Use::Resync, 0},
                    {Use::RunTick, T},
                    {Use::RunTick, T}});
}

TEST(TickClock, TheLagBoundIsAQuarterSecondExclusive) {
    expectOutcomes(play(0.0, {{0.5, 0.75}}), {{Use::RunTick, 0.5}});
    expectOutcomes(play(0.0, {{0.5, 0.7500001}}), {{Use::DropWaiting, 0}});
}

// A machine slower than the timer falls further behind at every tick; once it
// is a quarter second behind it drops what waits, instead of queueing forever.
TEST(TickClock, AMachineThatCannotKeepUpDropsInsteadOfFallingEverFurtherBehind) {
    TickClock clock(0.0);
    double now = 0.0, dt = 0.0;
    int drops = 0, ticks = 0;
    for (int event = 1; event <= 1200;) {  // ten seconds of timer events
        const double time = event * T;
        now = std::max(now, time);  // waits for the event when it is not there yet
        const Use use = clock.take(time, now, dt);
        ASSERT_LE(now - time, TickClock::kLargestLag + 0.01) << "event " << event;
        ++event;
        if (use == Use::DropWaiting) {
            ++drops;
            while (event * T <= now) ++event;  // the queue is emptied
        }
        if (use == Use::RunTick) {
            ++ticks;
            EXPECT_NEAR(dt, T, 1e-9);
            now += 0.01;  // a tick costs 10 ms here, more than the 8.3 ms between events
        }
    }
    // 10 s of events at 10 ms a tick: about 1000 ticks, the rest dropped in a
    // few batches rather than left waiting.
    EXPECT_GT(drops, 0);
    EXPECT_GT(ticks, 900);
}

}  // namespace
