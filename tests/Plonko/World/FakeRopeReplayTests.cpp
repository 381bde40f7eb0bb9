/*
 * Checks how a rope's replay is recorded, played back and turned into bytes. addKeyframe samples
 * the rope, setTime writes a blend of neighbouring keyframes back into that same rope, and the
 * record helpers convert the keyframe list to a string and back. The replay works on the rope it
 * was given by pointer, so the tests change the rope and look at the keyframes, or move the time
 * and look at the rope. A record fits only a rope with the same number of points.
 */
#include <stdexcept>

#include <gtest/gtest.h>

#include "Orvane/IO/ArchiveException.h"
#include "Orvane/Replay/ReplayManager.h"
#include "Plonko/World/FakeRope.h"
#include "Plonko/World/FakeRopeReplay.h"
#include "Plonko/World/ReplayRecordHelpers.h"

namespace FakeRopeReplayTests {

using Orvane::ArchiveException;
using Orvane::Vector2;
using Plonko::FakeRope;
using Plonko::FakeRopeReplay;
namespace RR = ReplayRecord;

TEST(FakeRopeReplay, KeyframesEveryHalfSecondOrAtOnceOnAPowerChange)
{
    FakeRope rope(2.0f, 2, Vector2(0, 0), Vector2(2, 0));
    FakeRopeReplay replay(&rope, 1350);
    for (int frame = 0; frame <= 60; ++frame) {
        rope.mPowered = frame >= 40; // switches at 0.667 s
        rope.mPoints[1].Position = Vector2(1, -frame / 60.0f);
        replay.addKeyframe(frame / 60.0f);
    }
    // The half second counts from the last keyframe, not on a fixed grid: after the one at 0.667 s
    // the next is due at 1.167 s, so frame 60 at 1.0 s adds none.
    ASSERT_EQ(replay.mKeyframes.size(), 3u);
    EXPECT_EQ(replay.mKeyframes[0].mTime, 0.0f);
    EXPECT_FLOAT_EQ(replay.mKeyframes[1].mTime, 0.5f);
    EXPECT_FLOAT_EQ(replay.mKeyframes[2].mTime, 40 / 60.0f);
    EXPECT_TRUE(replay.mKeyframes[2].mPowered);
    EXPECT_FALSE(replay.mKeyframes[1].mPowered);
    EXPECT_EQ(replay.mKeyframes[2].mPoints[1], Vector2(1, -40 / 60.0f));

    // A culled rope takes none.
    rope.mCulled = true;
    // Both triggers are present here, a power change and more than half a second gone by, so only
    // the culling can hold the keyframe back.
    rope.mPowered = false;
    replay.addKeyframe(5.0f);
    EXPECT_EQ(replay.mKeyframes.size(), 3u);

    // Playback: points blended, the state switches halfway between the
    // keyframe before the change and the one taken at it.
    const float t1 = replay.mKeyframes[1].mTime;
    const float t2 = replay.mKeyframes[2].mTime;
    // The first argument is the time playback comes from, the second the time to show. At 0.4 of
    // the gap Y is -(0.5 + 0.4 * 0.1667), about -0.567.
    replay.setTime(0.0f, t1 + 0.4f * (t2 - t1));
    EXPECT_FALSE(rope.mPowered);
    EXPECT_NEAR(rope.mPoints[1].Position.Y, -(0.5f + 0.4f * (t2 - t1)), 1e-5f);
    replay.setTime(0.0f, t1 + 0.6f * (t2 - t1));
    EXPECT_TRUE(rope.mPowered);
    EXPECT_NEAR(rope.mAABB.Min.Y, -(0.5f + 0.6f * (t2 - t1)), 1e-5f);

    // A powered rope scrolls by the time moved in playback.
    rope.mScroll = 0.0f;
    // Both times lie past the last keyframe, which is powered. The expected scroll is 0.36 / 9 *
    // 0.25 * 10 = 0.1, too small to wrap.
    replay.setTime(0.9f, 0.9f + 0.36f);
    EXPECT_NEAR(rope.mScroll, 0.36f / 9.0f * 0.25f * 10.0f, 1e-6f);

    replay.clearKeyframesAfter(0.6f);
    EXPECT_EQ(replay.mKeyframes.size(), 2u);
    // The current index has to name a keyframe that survived the cut, here the one at 0.5 s.
    EXPECT_EQ(replay.mCurrentIndex, 1);
}

TEST(FakeRopeReplay, RecordRoundTripThroughTheReplayManager)
{
    FakeRope rope(3.0f, 3, Vector2(0, 0), Vector2(3, 0));
    FakeRopeReplay replay(&rope, 1350);
    Orvane::ReplayManager manager;
    manager.addReplayObject(&replay);
    for (int frame = 0; frame < 120; ++frame) {
        rope.update(1.0f / 60.0f, 5);
        rope.setHeadPos(Vector2(0, 0));
        rope.setTailPos(Vector2(3, 0));
        rope.mPowered = frame >= 70;
        manager.addKeyframes(1.0f / 60.0f);
    }
    const std::string record = RR::write(replay);
    // The header is two 32-bit counts, keyframes and then points; three segments make 4 points.
    EXPECT_EQ(record.substr(0, 8), RR::u32(static_cast<std::uint32_t>(replay.mKeyframes.size())) + RR::u32(4));
    // Each keyframe takes 37 bytes: a float time, 4 points of two floats and one byte for the
    // power state.
    EXPECT_EQ(record.size(), 8 + replay.mKeyframes.size() * (4 + 4 * 8 + 1));

    FakeRope copy(3.0f, 3, Vector2(0, 0), Vector2(3, 0));
    FakeRopeReplay loaded(&copy, 1350);
    // Reading returns the time of the last keyframe. Floats are stored as raw bits, so the
    // comparisons below can be exact.
    EXPECT_EQ(RR::read(loaded, record), replay.mKeyframes.back().mTime);
    ASSERT_EQ(loaded.mKeyframes.size(), replay.mKeyframes.size());
    for (std::size_t k = 0; k < loaded.mKeyframes.size(); ++k) {
        EXPECT_EQ(loaded.mKeyframes[k].mTime, replay.mKeyframes[k].mTime);
        EXPECT_EQ(loaded.mKeyframes[k].mPoints, replay.mKeyframes[k].mPoints);
        EXPECT_EQ(loaded.mKeyframes[k].mPowered, replay.mKeyframes[k].mPowered);
    }
    manager.removeReplayObject(&replay);
    EXPECT_TRUE(manager.getReplayObjects().empty());
}

TEST(FakeRopeReplay, RefusesRecordsOfAnotherRopeOrMalformed)
{
    FakeRope rope(2.0f, 2, Vector2(0, 0), Vector2(2, 0));
    FakeRopeReplay replay(&rope, 10);
    replay.addKeyframe(0.0f);
    const std::string good = RR::write(replay);

    // Another point count: refused before any keyframe is read.
    FakeRope longer(2.0f, 4, Vector2(0, 0), Vector2(2, 0));
    FakeRopeReplay other(&longer, 10);
    other.addKeyframe(0.0f);
    EXPECT_THROW(RR::read(other, good), ArchiveException);
    // The refused read leaves the replay's own keyframe in place, with the 5 points of its four
    // segments.
    ASSERT_EQ(other.mKeyframes.size(), 1u);
    EXPECT_EQ(other.mKeyframes[0].mPoints.size(), 5u);

    const std::string point = RR::f32(0) + RR::f32(0);
    const std::string bad[] = {
        good.substr(0, good.size() - 1),                                          // cut short
        RR::u32(50000) + good.substr(4),                                          // count beyond the data
        RR::u32(1) + RR::u32(3) + RR::f32(0) + point + point + point + RR::u8(7), // not a bool
        RR::u32(1) + RR::u32(3) + RR::f32(1e20f) + point + point + point + RR::u8(0), // time beyond a day
    };
    for (const std::string& record : bad) {
        EXPECT_THROW(RR::read(replay, record), ArchiveException);
        EXPECT_EQ(replay.mKeyframes.size(), 1u);
    }

    // A keyframe that does not match the rope cannot be written.
    replay.mKeyframes[0].mPoints.pop_back();
    // The keyframe now holds 2 points while the rope has 3.
    EXPECT_THROW(RR::write(replay), std::runtime_error);
}

TEST(FakeRopeReplay, WithoutARopeDoesNothing)
{
    FakeRopeReplay replay(nullptr, 10);
    replay.addKeyframe(0.0f);
    replay.setTime(0.0f, 1.0f);
    EXPECT_TRUE(replay.mKeyframes.empty());
    // With no keyframes there is no last time to return, so reading gives 0.
    EXPECT_EQ(RR::read(replay, RR::write(replay)), 0.0f);
}

} // namespace FakeRopeReplayTests
