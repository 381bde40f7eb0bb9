#include <gtest/gtest.h>

#include "Orvane/IO/ArchiveException.h"
#include "Orvane/Replay/ReplayManager.h"
#include "Plonko/World/BooleanReplay.h"
#include "Plonko/World/ReplayRecordHelpers.h"

namespace BooleanReplayTests {

using Orvane::ArchiveException;
using Plonko::BooleanReplay;
namespace RR = ReplayRecord;

namespace {

// Recorded every 0.25 s from 0: false, true from 1.0, false from 2.0.
void recordSwitch(BooleanReplay& replay, bool& value)
{
    for (int i = 0; i <= 12; ++i) {
        const float t = 0.25f * i;
        value = t >= 1.0f && t < 2.0f;
        replay.addKeyframe(t);
    }
}

} // namespace

TEST(BooleanReplay, RecordsTheStartAndThenOnlyChanges)
{
    bool value = false;
    BooleanReplay replay(value, 20);
    recordSwitch(replay, value);
    ASSERT_EQ(replay.mKeyframes.size(), 3u);
    const float times[3] = {0.0f, 1.0f, 2.0f};
    const bool values[3] = {false, true, false};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(replay.mKeyframes[i].mTime, times[i]);
        EXPECT_EQ(replay.mKeyframes[i].mValue, values[i]);
    }
    EXPECT_EQ(RR::write(replay), RR::u32(3) + RR::f32(0) + RR::u8(0) + RR::f32(1) + RR::u8(1) + RR::f32(2) + RR::u8(0));

    replay.clearKeyframesAfter(1.5f);
    EXPECT_EQ(replay.mKeyframes.size(), 2u);
    replay.clearKeyframes();
    EXPECT_TRUE(replay.mKeyframes.empty());
}

TEST(BooleanReplay, PlaysChangesForwardAndUndoesThemBackward)
{
    bool value = false;
    BooleanReplay replay(value, 20);
    recordSwitch(replay, value);
    struct Case {
        float from, to;
        bool start, expected;
    };
    const Case cases[] = {
        {0.5f, 1.5f, false, true},   // passes the change to true
        {2.5f, 1.5f, false, true},   // undoes the change at 2.0
        {1.5f, 0.5f, true, false},   // undoes the change at 1.0
        {2.5f, 2.0f, true, true},    // a change exactly at the target stays
        {0.0f, 0.0f, true, false},   // the start applies at 0
        {2.5f, 0.0f, true, false},   // back to the start: the starting value, not its opposite
        {1.5f, -1.0f, true, false},  // a negative time counts as 0
        {-1.0f, 0.5f, true, false},  // from before the start: the starting value applies
        {0.5f, 0.75f, true, true},   // nothing passed: unchanged
    };
    for (const Case& c : cases) {
        value = c.start;
        replay.setTime(c.from, c.to);
        EXPECT_EQ(value, c.expected) << c.from << " -> " << c.to;
    }
}

TEST(BooleanReplay, ThroughTheReplayManager)
{
    bool value = true;
    BooleanReplay replay(value, 20);
    Orvane::ReplayManager manager;
    manager.addReplayObject(&replay);
    for (int frame = 0; frame < 90; ++frame) {
        value = frame < 30 || frame >= 60;
        manager.addKeyframes(1.0f / 60.0f);
    }
    ASSERT_EQ(replay.mKeyframes.size(), 3u);
    manager.playbackSetTime(0.75f);
    EXPECT_FALSE(value);
    manager.playbackSetTime(0.25f);
    EXPECT_TRUE(value);
    manager.playbackSetTime(-0.5f); // the manager passes the time on as asked
    EXPECT_TRUE(value);
    manager.removeReplayObject(&replay);
}

TEST(BooleanReplay, ReadsItsRecordAndRefusesMalformedOnes)
{
    bool value = false;
    BooleanReplay replay(value, 20);
    EXPECT_EQ(RR::read(replay, RR::u32(2) + RR::f32(0) + RR::u8(1) + RR::f32(3.5f) + RR::u8(0)), 3.5f);
    ASSERT_EQ(replay.mKeyframes.size(), 2u);
    EXPECT_TRUE(replay.mKeyframes[0].mValue);
    EXPECT_FALSE(replay.mKeyframes[1].mValue);

    // A record starting later than 0: going back before it keeps its value.
    RR::read(replay, RR::u32(2) + RR::f32(0.5f) + RR::u8(1) + RR::f32(1) + RR::u8(0));
    value = false;
    replay.setTime(1.5f, 0.2f);
    EXPECT_TRUE(value);
    RR::read(replay, RR::u32(2) + RR::f32(0) + RR::u8(1) + RR::f32(3.5f) + RR::u8(0));

    const std::string bad[] = {
        RR::u32(2) + RR::f32(0) + RR::u8(1) + RR::f32(1),            // cut short
        RR::u32(1) + RR::f32(0) + RR::u8(2),                          // not a bool
        RR::u32(2) + RR::f32(2) + RR::u8(1) + RR::f32(1) + RR::u8(0), // out of order
        RR::u32(0xFFFFFFFFu),                                         // count beyond the data
    };
    for (const std::string& record : bad) {
        EXPECT_THROW(RR::read(replay, record), ArchiveException);
        EXPECT_EQ(replay.mKeyframes.size(), 2u);
    }
}

} // namespace BooleanReplayTests
