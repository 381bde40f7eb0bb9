#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "Plonko/World/FakeRope.h"
#include "Plonko/World/GeometryBatch.h"

namespace FakeRopeTests {

using Orvane::Vector2;
using Plonko::FakeRope;
using Plonko::GeometryBatch;

namespace {

constexpr float kStep = 0.005f;

// Steps the rope as its owner does: update, then pin both ends.
void stepPinned(FakeRope& rope, int steps, const Vector2& head, const Vector2& tail)
{
    for (int i = 0; i < steps; ++i) {
        rope.update(kStep, 5);
        rope.setHeadPos(head);
        rope.setTailPos(tail);
    }
}

bool allFinite(const FakeRope& rope)
{
    for (const auto& p : rope.mPoints) {
        if (!std::isfinite(p.Position.X) || !std::isfinite(p.Position.Y) || !std::isfinite(p.Velocity.X) ||
            !std::isfinite(p.Velocity.Y)) {
            return false;
        }
    }
    return true;
}

} // namespace

TEST(FakeRope, StartsAsAStraightChainBetweenItsPinnedEnds)
{
    FakeRope rope(5.0f, 8, Vector2(0, 0), Vector2(2, 0));
    ASSERT_EQ(rope.getPointCount(), 9);
    EXPECT_FLOAT_EQ(rope.mSegmentLength, 0.625f);
    EXPECT_FLOAT_EQ(rope.mUVLength, 1.25f);
    for (int i = 0; i < 9; ++i) {
        EXPECT_FLOAT_EQ(rope.mPoints[i].Position.X, 0.25f * i);
        EXPECT_EQ(rope.mPoints[i].Position.Y, 0.0f);
        EXPECT_EQ(rope.mPoints[i].Mass, (i == 0 || i == 8) ? 0.0f : 1.0f);
    }
    EXPECT_EQ(rope.mLastPositions.size(), 9u);
    EXPECT_EQ(rope.mAABB.Min, Vector2(0, 0));
    EXPECT_EQ(rope.mAABB.Max, Vector2(2, 0));
    EXPECT_TRUE(rope.mBlinkOn);
    EXPECT_EQ(rope.mBlinkCountdown, 4);
}

TEST(FakeRope, SlackSegmentsOnlyFallAndAreNeverPushedApart)
{
    // Every segment starts at 0.25 of its rest length 0.625: one step is pure
    // free fall of the inner points, x unchanged.
    FakeRope rope(5.0f, 8, Vector2(0, 0), Vector2(2, 0));
    rope.update(kStep, 5);
    for (int i = 1; i < 8; ++i) {
        EXPECT_FLOAT_EQ(rope.mPoints[i].Position.X, 0.25f * i);
        EXPECT_FLOAT_EQ(rope.mPoints[i].Position.Y, -20.0f * kStep * kStep);
        EXPECT_FLOAT_EQ(rope.mPoints[i].Velocity.Y, -20.0f * kStep * 0.995f);
    }
    EXPECT_EQ(rope.mPoints[0].Position, Vector2(0, 0));
    EXPECT_EQ(rope.mPoints[8].Position, Vector2(2, 0));
}

TEST(FakeRope, StretchedSegmentsArePulledBackInOrder)
{
    // Rest length 1 between points 2 apart, no time passing: the first
    // segment moves only point 1, the middle one both halves, the last only
    // point 2, so one pass gives 0, 2, 5, 6.
    FakeRope rope(3.0f, 3, Vector2(0, 0), Vector2(6, 0));
    rope.update(0.0f, 1);
    const float expected[4] = {0.0f, 2.0f, 5.0f, 6.0f};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(rope.mPoints[i].Position.X, expected[i]) << i;
        EXPECT_EQ(rope.mPoints[i].Position.Y, 0.0f);
    }
    EXPECT_TRUE(allFinite(rope));
}

TEST(FakeRope, SettlesBelowTheChordWithItsEndsFixed)
{
    const Vector2 head(-1, 3);
    const Vector2 tail(3, 3);
    FakeRope rope(6.0f, 8, head, tail);
    stepPinned(rope, 2000, head, tail);
    EXPECT_EQ(rope.mPoints.front().Position, head);
    EXPECT_EQ(rope.mPoints.back().Position, tail);
    float lowest = 3.0f;
    float length = 0.0f;
    for (int i = 1; i < 9; ++i) {
        const Vector2& p = rope.mPoints[i].Position;
        if (i < 8) {
            EXPECT_LT(p.Y, 3.0f) << i;
        }
        lowest = std::min(lowest, p.Y);
        length += (p - rope.mPoints[i - 1].Position).length();
    }
    // A chain of 6 hung over a span of 4 sags well below the chord, and the
    // relaxation keeps its length near 6 (slightly stretched by gravity).
    EXPECT_LT(lowest, 1.5f);
    EXPECT_GT(length, 5.9f);
    EXPECT_LT(length, 6.5f);
    // At rest: the last steps barely move it.
    for (const auto& p : rope.mPoints) EXPECT_LT(p.Velocity.length(), 0.05f);
    EXPECT_LE(rope.mAABB.Min.Y, lowest);
    EXPECT_EQ(rope.mAABB.Max.Y, 3.0f);
}

TEST(FakeRope, CulledRopeNeitherMovesNorBlinksNorScrolls)
{
    FakeRope rope(5.0f, 8, Vector2(0, 0), Vector2(2, 0));
    rope.mPowered = true;
    rope.mCulled = true;
    for (int i = 0; i < 10; ++i) rope.update(kStep, 5);
    EXPECT_EQ(rope.mPoints[4].Position, Vector2(1, 0));
    EXPECT_TRUE(rope.mBlinkOn);
    EXPECT_EQ(rope.mBlinkCountdown, 4);
    EXPECT_EQ(rope.mScroll, 0.0f);
}

TEST(FakeRope, BlinksEveryFourSteps)
{
    FakeRope rope(5.0f, 8, Vector2(0, 0), Vector2(2, 0));
    const bool expected[9] = {true, true, true, false, false, false, false, true, true};
    for (int i = 0; i < 9; ++i) {
        rope.update(kStep, 5);
        EXPECT_EQ(rope.mBlinkOn, expected[i]) << "after step " << i + 1;
    }
}

TEST(FakeRope, PoweredRopeScrollsAndWraps)
{
    FakeRope rope(5.0f, 8, Vector2(0, 0), Vector2(2, 0));
    rope.update(0.3f, 1);
    EXPECT_EQ(rope.mScroll, 0.0f); // not powered
    rope.mPowered = true;
    rope.update(0.25f, 1);
    EXPECT_FLOAT_EQ(rope.mScroll, 0.25f);
    for (int i = 0; i < 4; ++i) rope.update(0.25f, 1);
    EXPECT_FLOAT_EQ(rope.mScroll, 0.25f); // 1.25 wrapped

    // Playback scrolls ten times as fast and wraps both ways.
    rope.forceScroll(0.1f);
    EXPECT_FLOAT_EQ(rope.mScroll, 0.25f);
    rope.forceScroll(-0.05f);
    EXPECT_FLOAT_EQ(rope.mScroll, 0.75f);
    rope.forceScroll(0.03f);
    EXPECT_NEAR(rope.mScroll, 0.05f, 1e-5f);
    rope.mPowered = false;
    rope.forceScroll(0.03f);
    EXPECT_NEAR(rope.mScroll, 0.05f, 1e-5f);

    // A jump far past float's whole-number precision (a broken recording's
    // time) wraps at once instead of looping forever.
    rope.mPowered = true;
    for (float dt : {1e20f, -1e20f, 3e7f, std::numeric_limits<float>::infinity()}) {
        rope.forceScroll(dt);
        EXPECT_TRUE(rope.mScroll >= 0.0f && rope.mScroll <= 1.0f) << dt << " left " << rope.mScroll;
    }
}

TEST(FakeRope, DegenerateRopesStayFinite)
{
    // No segments: one segment instead of a division by zero.
    FakeRope none(2.0f, 0, Vector2(0, 0), Vector2(1, 0));
    EXPECT_EQ(none.getPointCount(), 2);
    EXPECT_FLOAT_EQ(none.mSegmentLength, 2.0f);
    // Head and tail together: every point there, no direction.
    FakeRope point(3.0f, 4, Vector2(1, 1), Vector2(1, 1));
    for (const auto& p : point.mPoints) EXPECT_EQ(p.Position, Vector2(1, 1));
    // More segments than a batch could draw are capped.
    FakeRope huge(1000.0f, 1000000, Vector2(0, 0), Vector2(10, 0));
    EXPECT_EQ(huge.getPointCount(), FakeRope::MaxSegments + 1);

    for (FakeRope* rope : {&none, &point, &huge}) {
        const Vector2 head = rope->mPoints.front().Position;
        const Vector2 tail = rope->mPoints.back().Position;
        stepPinned(*rope, 50, head, tail);
        EXPECT_TRUE(allFinite(*rope));
        GeometryBatch batch;
        rope->batchMe(batch);
        EXPECT_EQ(batch.vertCount(), 2 * rope->getPointCount());
        for (int i = 0; i < batch.vertCount(); ++i) {
            EXPECT_TRUE(std::isfinite(batch.verts()[i].x) && std::isfinite(batch.verts()[i].y));
        }
    }
}

TEST(FakeRope, BatchesAStripOfQuadsAfterWhatIsThere)
{
    FakeRope rope(2.0f, 1, Vector2(0, 0), Vector2(2, 0));
    rope.mColor = Orvane::Color(10, 20, 30, 40);
    GeometryBatch batch;
    batch.vertCount() = 3;
    batch.indexCount() = 6;
    rope.batchMe(batch);
    ASSERT_EQ(batch.vertCount(), 7);
    ASSERT_EQ(batch.indexCount(), 12);
    const auto* v = batch.verts() + 3;
    // Plain band of the first blink phase: A on the left side at v 0, B at 0.24.
    const float expected[4][4] = {{0, 0.45f, 0, 0}, {0, -0.45f, 0, 0.24f}, {2, 0.45f, 0.25f, 0}, {2, -0.45f, 0.25f, 0.24f}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(v[i].x, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(v[i].y, expected[i][1]) << i;
        EXPECT_FLOAT_EQ(v[i].u, expected[i][2]) << i;
        EXPECT_FLOAT_EQ(v[i].v, expected[i][3]) << i;
        EXPECT_EQ(v[i].r, 10);
        EXPECT_EQ(v[i].a, 40);
    }
    const unsigned short expectedIndices[6] = {3, 5, 6, 3, 6, 4};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(batch.indices()[6 + i], expectedIndices[i]);

    // Powered, other blink phase, scrolled: the bright band of the lower half.
    rope.mPowered = true;
    rope.mBlinkOn = false;
    rope.mScroll = 0.1f;
    batch.clear();
    rope.batchMe(batch);
    EXPECT_FLOAT_EQ(batch.verts()[0].v, 0.75f);
    EXPECT_FLOAT_EQ(batch.verts()[1].v, 0.99f);
    EXPECT_FLOAT_EQ(batch.verts()[0].u, -0.1f);
    EXPECT_FLOAT_EQ(batch.verts()[2].u, 0.15f);
}

} // namespace FakeRopeTests
