/*
 * Checks how a camera's path is recorded as timed boxes, played back and stored. Position and size
 * go in through the camera's fields and addKeyframe, which keeps a box of minimum and maximum
 * corners. setTime turns the boxes back into position, size and half size. The record tests pass
 * the same keyframes through bytes, and expect a malformed record to throw and leave the keyframe
 * count as it was.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "Orvane/IO/ArchiveException.h"
#include "Plonko/World/CameraReplay.h"
#include "Plonko/World/ReplayRecordHelpers.h"

namespace CameraReplayTests {

using Orvane::ArchiveException;
using Orvane::Vector2;
using Plonko::CameraReplay;
namespace RR = ReplayRecord;

namespace {

// The camera drifting right and up, size growing, sampled every frame for 2 s.
void recordTwoSeconds(CameraReplay& camera)
{
    // Both ends are included, giving 121 samples from 0 to 2.0 s. At t = 0 the size is 8 by 6
    // around the origin, hence the first box from (-4, -3) to (4, 3).
    for (int frame = 0; frame <= 120; ++frame) {
        const float t = frame / 60.0f;
        camera.mPosition = Vector2(10.0f * t, 5.0f * t);
        camera.setSize(Vector2(8.0f + t, 6.0f));
        camera.addKeyframe(t);
    }
}

} // namespace

TEST(CameraReplay, SamplesAtMostEveryHalfSecondAndBlendsBoxes)
{
    CameraReplay camera(90);
    recordTwoSeconds(camera);
    // Keyframes at frames 0, 30, 60, 90 and 120 make five. If each comes a frame late, at 0, 31,
    // 62 and 93, the next would be frame 124, past the end, so four is also right.
    ASSERT_GE(camera.mKeyframes.size(), 4u);
    ASSERT_LE(camera.mKeyframes.size(), 5u);
    for (std::size_t i = 1; i < camera.mKeyframes.size(); ++i) {
        EXPECT_GE(camera.mKeyframes[i].mTime - camera.mKeyframes[i - 1].mTime, 0.5f);
    }
    const CameraReplay::Keyframe& first = camera.mKeyframes[0];
    EXPECT_EQ(first.mBox.Min, Vector2(-4, -3));
    EXPECT_EQ(first.mBox.Max, Vector2(4, 3));

    // Halfway between the first two keyframes: the box halfway between theirs.
    const float t0 = camera.mKeyframes[0].mTime;
    const float t1 = camera.mKeyframes[1].mTime;
    const Vector2 c0 = camera.mKeyframes[0].mBox.getCenter();
    const Vector2 c1 = camera.mKeyframes[1].mBox.getCenter();
    const Vector2 s0 = camera.mKeyframes[0].mBox.getSize();
    const Vector2 s1 = camera.mKeyframes[1].mBox.getSize();
    // With keyframes at 0 and 0.5 s this asks for 0.25 s: centres (0, 0) and (5, 2.5) blend to
    // (2.5, 1.25), and widths 8 and 8.5 to 8.25.
    camera.setTime(2.0f, 0.5f * (t0 + t1));
    EXPECT_NEAR(camera.mPosition.X, 0.5f * (c0.X + c1.X), 1e-4f);
    EXPECT_NEAR(camera.mPosition.Y, 0.5f * (c0.Y + c1.Y), 1e-4f);
    EXPECT_NEAR(camera.mSize.X, 0.5f * (s0.X + s1.X), 1e-4f);
    // The factor is 0.25 because the blend halves the sum and the half size halves it again: 0.25
    // * (6 + 6) = 3.
    EXPECT_NEAR(camera.mHalfSize.Y, 0.25f * (s0.Y + s1.Y), 1e-4f);

    // Outside the recording it holds the ends.
    camera.setTime(0.0f, -1.0f);
    EXPECT_EQ(camera.mPosition, c0);
    camera.setTime(0.0f, 9.0f);
    EXPECT_EQ(camera.mPosition, camera.mKeyframes.back().mBox.getCenter());

    // The keyframes at 0 and about 0.5 s stay. The jump to 9 s came just before, so the current
    // index must end on the last keyframe left, 1, and not point past the list.
    camera.clearKeyframesAfter(0.6f);
    EXPECT_EQ(camera.mKeyframes.size(), 2u);
    EXPECT_EQ(camera.mCurrentIndex, 1);
}

TEST(CameraReplay, RecordLayoutAndRoundTrip)
{
    CameraReplay camera(90);
    camera.mPosition = Vector2(1, 2);
    camera.setSize(Vector2(4, 2));
    camera.addKeyframe(0.0f);
    camera.mPosition = Vector2(3, 2);
    camera.addKeyframe(0.75f);
    // A record is a four-byte count, then for each keyframe its time and the box's minimum X and Y
    // and maximum X and Y. Centre (1, 2) with size (4, 2) gives -1, 1, 3, 3. The second keyframe,
    // 0.75 s later, is far enough on to be kept.
    const std::string record = RR::write(camera);
    EXPECT_EQ(record, RR::u32(2) + RR::f32(0) + RR::f32(-1) + RR::f32(1) + RR::f32(3) + RR::f32(3) + RR::f32(0.75f) +
                          RR::f32(1) + RR::f32(1) + RR::f32(5) + RR::f32(3));

    // Reading replaces what the replay held.
    CameraReplay other(90);
    recordTwoSeconds(other);
    // The read returns the time of the last keyframe, and 0 for a record without any, as the empty
    // one below shows.
    EXPECT_EQ(RR::read(other, record), 0.75f);
    ASSERT_EQ(other.mKeyframes.size(), 2u);
    EXPECT_EQ(other.mKeyframes[1].mBox.Min, Vector2(1, 1));
    EXPECT_EQ(other.mKeyframes[1].mBox.Max, Vector2(5, 3));
    EXPECT_EQ(RR::read(other, RR::u32(0)), 0.0f);
    EXPECT_TRUE(other.mKeyframes.empty());
}

TEST(CameraReplay, MalformedRecordsAreRefusedAndChangeNothing)
{
    CameraReplay camera(90);
    recordTwoSeconds(camera);
    const std::size_t before = camera.mKeyframes.size();
    const std::string good = RR::write(camera);
    // Sixteen zero bytes stand for one box of four floats. In the far-out box, 4096 is added
    // because floats near 3e9 lie 256 apart: a smaller width could round away and leave an empty
    // box instead of a distant one.
    const std::string records[] = {
        good.substr(0, good.size() - 3),                                        // cut short
        RR::u32(1000000) + good.substr(4),                                      // count beyond the data
        RR::u32(2) + RR::f32(1) + std::string(16, '\0') + RR::f32(0.5f) + std::string(16, '\0'), // out of order
        // Views no frame could draw in time: a box a billion units wide, one
        // far out, one turned inside out, one not a number.
        RR::u32(1) + RR::f32(0) + RR::f32(-5e8f) + RR::f32(-1) + RR::f32(5e8f) + RR::f32(1),
        RR::u32(1) + RR::f32(0) + RR::f32(3e9f) + RR::f32(0) + RR::f32(3e9f + 4096) + RR::f32(1),
        RR::u32(1) + RR::f32(0) + RR::f32(1) + RR::f32(1) + RR::f32(-1) + RR::f32(-1),
        RR::u32(1) + RR::f32(0) + RR::f32(std::nanf("")) + RR::f32(0) + RR::f32(1) + RR::f32(1),
    };
    for (const std::string& record : records) {
        EXPECT_THROW(RR::read(camera, record), ArchiveException);
        // The same camera takes every bad record in turn, so the count must hold after each one,
        // not just after the last.
        EXPECT_EQ(camera.mKeyframes.size(), before);
    }
}

} // namespace CameraReplayTests
