/*
 * Checks conversion between clock units and seconds on a fake clock with a settable time base,
 * then the real clock's time base and ordering.
 */
#include <cstdint>

#include <gtest/gtest.h>

#include "Platform/FakeClock.h"
#include "Platform/MonotonicClock.h"

namespace ClockTests {

using Platform::Clock;
using Platform::FakeClock;

TEST(Clock, ConvertsUnitsWithItsTimeBase)
{
    // A time base of 125/3 (a phone's 24 MHz host clock): 24 million units are one second.
    FakeClock clock(0, Clock::TimeBase{125, 3});
    // 24000000 * 125 / 3 is 1000000000 nanoseconds, exactly one second.
    EXPECT_DOUBLE_EQ(clock.toSeconds(24000000), 1.0);
    EXPECT_EQ(clock.fromSeconds(1.0), 24000000u);
    EXPECT_EQ(clock.fromSeconds(0.0), 0u);
    EXPECT_EQ(clock.fromSeconds(-3.0), 0u) << "no negative durations";

    // Takes seconds, not units: half of 24000000 is 12000000.
    clock.advance(0.5);
    EXPECT_EQ(clock.now(), 12000000u);
    EXPECT_DOUBLE_EQ(clock.nowSeconds(), 0.5);

    clock.setTimeBase(Clock::TimeBase{1, 1});
    // The same 12000000 units now count as nanoseconds, hence 0.012 seconds.
    EXPECT_DOUBLE_EQ(clock.toSeconds(12000000), 0.012) << "the time base is read at every conversion";
}

TEST(Clock, MonotonicClockCountsNanosecondsForward)
{
    Platform::MonotonicClock clock;
    EXPECT_EQ(clock.getTimeBase().numerator, 1u);
    EXPECT_EQ(clock.getTimeBase().denominator, 1u);
    std::uint64_t last = clock.now();
    for (int i = 0; i < 1000; ++i) {
        const std::uint64_t now = clock.now();
        // Equal readings pass, since two calls may fall within one tick.
        ASSERT_GE(now, last);
        last = now;
    }
}

} // namespace ClockTests
