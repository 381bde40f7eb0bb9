/*
 * Checks the timer queue against a clock moved by hand: which timers are due, in what order they
 * run, and how repeats, cancelling and scheduling from callbacks behave. Tests schedule callbacks,
 * advance the clock and call runDue, as time passing runs nothing by itself; the names collected
 * in ran show the order.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/FakeClock.h"
#include "Platform/TimerQueue.h"

namespace TimerQueueTests {

using Platform::FakeClock;
using Platform::TimerQueue;

namespace {

class TimerQueueTest : public ::testing::Test {
protected:
    FakeClock clock{5000};
    // Built on the clock, which therefore has to be declared first.
    TimerQueue timers{clock};
    std::vector<std::string> ran;

    std::function<void()> note(const std::string& name)
    {
        // Copies the name, because the string passed in is often a temporary that is gone before
        // the timer runs.
        return [this, name]() { ran.push_back(name); };
    }
};

} // namespace

TEST_F(TimerQueueTest, RunsDueTimersEarliestFirstThenInSchedulingOrder)
{
    timers.schedule(0.3, note("c"));
    timers.schedule(0.1, note("a"));
    timers.schedule(0.2, note("b1"));
    timers.schedule(0.2, note("b2"));
    timers.schedule(0.5, note("late"));

    EXPECT_EQ(timers.runDue(), 0);
    clock.advance(0.3);
    // The timer due at exactly 0.3 counts as due, and the one at 0.5 is left with 0.2 to go.
    EXPECT_EQ(timers.runDue(), 4);
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "b1", "b2", "c"}));
    EXPECT_EQ(timers.size(), 1u);
    ASSERT_TRUE(timers.secondsUntilNext().has_value());
    EXPECT_NEAR(*timers.secondsUntilNext(), 0.2, 1e-9);
}

TEST_F(TimerQueueTest, RepeatingTimerKeepsItsPeriodAndSkipsMissedOnes)
{
    int ticks = 0;
    timers.schedule(0.1, [&]() { ++ticks; }, 0.1);
    for (int i = 0; i < 10; ++i) {
        clock.advance(0.1);
        timers.runDue();
    }
    EXPECT_EQ(ticks, 10);

    // Time goes from 1.0 to 2.05, past the runs due at 1.1 to 2.0. One run stands for all ten and
    // the next is due at 2.1, hence 0.05; counting a new period from the late run would give 0.1.
    clock.advance(1.05);  // a stall of ten and a half periods
    timers.runDue();
    EXPECT_EQ(ticks, 11) << "a stall gives one late run, not a burst";
    ASSERT_TRUE(timers.secondsUntilNext().has_value());
    EXPECT_NEAR(*timers.secondsUntilNext(), 0.05, 1e-9) << "still on the original grid";
}

TEST_F(TimerQueueTest, CancelAndRescheduleFromCallbacks)
{
    // Declared ahead of the first callback, which reads it by reference only when it runs, after
    // the id has been assigned.
    TimerQueue::TimerId victim = 0;
    timers.schedule(0.1, [&]() {
        ran.push_back("killer");
        // Both timers are due in this same pass and the killer was scheduled first, so cancelling
        // has to work on a timer whose turn is about to come.
        EXPECT_TRUE(timers.cancel(victim));
        timers.schedule(0.0, note("new"));
    });
    victim = timers.schedule(0.1, note("victim"));
    const TimerQueue::TimerId once = timers.schedule(0.1, note("once"));

    clock.advance(0.1);
    timers.runDue();
    EXPECT_EQ(ran, (std::vector<std::string>{"killer", "once"})) << "a timer made in a callback waits a pass";
    EXPECT_FALSE(timers.cancel(once)) << "a one-shot timer is gone once it ran";
    EXPECT_FALSE(timers.isScheduled(victim));

    // The clock has not moved: the new timer was due already and only waited for another pass.
    timers.runDue();
    EXPECT_EQ(ran.back(), "new");
    EXPECT_FALSE(timers.secondsUntilNext().has_value());
}

TEST_F(TimerQueueTest, ZeroDelayIsDueAtTheNextPass)
{
    timers.schedule(0.0, note("now"));
    ASSERT_TRUE(timers.secondsUntilNext().has_value());
    EXPECT_EQ(*timers.secondsUntilNext(), 0.0);
    EXPECT_EQ(timers.runDue(), 1);
}

} // namespace TimerQueueTests
