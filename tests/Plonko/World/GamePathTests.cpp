/*
 * Checks that a path places its points in the world and finds the position at a fraction of its
 * length. The constructor scales, rotates and moves the points and measures the segments; evaluate
 * then walks those lengths. A closed path gets one more segment, from the last point back to the
 * first.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Plonko/World/GameSoftBodyDescription.h"
#include "Plonko/World/GamePath.h"

namespace GamePathTests {

using Orvane::Vector2;
using Plonko::GamePath;

namespace {

GamePath makePath(std::vector<Vector2> points, bool closed, Vector2 position = Vector2(), float angle = 0.0f,
                  Vector2 scale = Vector2(1, 1))
{
    // Only the points of the description are filled in; the other fields keep their initial
    // values.
    Plonko::GameSoftBodyDescription desc;
    desc.mPoints = std::move(points);
    return GamePath(desc, position, angle, scale, closed);
}

void expectNear(Vector2 actual, Vector2 expected, const char* label)
{
    EXPECT_NEAR(actual.X, expected.X, 1e-4f) << label;
    EXPECT_NEAR(actual.Y, expected.Y, 1e-4f) << label;
}

TEST(GamePath, EvaluatesOpenAndClosedPaths)
{
    const std::vector<Vector2> corner = {Vector2(0, 0), Vector2(10, 0), Vector2(10, 10)};
    const GamePath open = makePath(corner, false);
    EXPECT_FLOAT_EQ(open.mTotalLength, 20.0f);
    EXPECT_EQ(open.mSegmentLengths.size(), 2u);
    struct Case {
        float t;
        Vector2 expected;
    } openCases[] = {
        {0.0f, Vector2(0, 0)}, {0.25f, Vector2(5, 0)}, {0.5f, Vector2(10, 0)}, {0.75f, Vector2(10, 5)},
        {1.0f, Vector2(10, 10)}, {1.2f, Vector2(10, 10)}, {-0.1f, Vector2(-2, 0)},
    };
    // t is a share of the total length: 0.25 of 20 is 5 units along the first segment. Past 1 the
    // result stays at the end, but below 0 it runs on backwards along the first segment, so -0.1
    // gives x = -2.
    for (const Case& c : openCases) expectNear(open.evaluate(c.t), c.expected, "open");

    const GamePath closed = makePath(corner, true);
    EXPECT_NEAR(closed.mTotalLength, 20.0f + 10.0f * std::sqrt(2.0f), 1e-4f);
    EXPECT_EQ(closed.mSegmentLengths.size(), 3u);
    expectNear(closed.evaluate(1.0f), Vector2(0, 0), "closed end");
    // A closed path does not wrap: 1.5 stays at the end, which is also the start.
    expectNear(closed.evaluate(1.5f), Vector2(0, 0), "closed past the end");
    // Halfway along the return segment from (10, 10) to (0, 0).
    const float t = (20.0f + 5.0f * std::sqrt(2.0f)) / closed.mTotalLength;
    expectNear(closed.evaluate(t), Vector2(5, 5), "closed return");

    EXPECT_EQ(closed.mBounds.Min, Vector2(0, 0));
    EXPECT_EQ(closed.mBounds.Max, Vector2(10, 10));
}

TEST(GamePath, PlacesPointsByPositionAngleAndScale)
{
    const GamePath path = makePath({Vector2(1, 0), Vector2(0, 1)}, false, Vector2(100, 50), 1.5707964f, Vector2(2, 1));
    // Scale comes before rotation: (1, 0) becomes (2, 0), a quarter turn makes it (0, 2), and the
    // position gives (100, 52). Rotating first would end at (100, 51).
    expectNear(path.mPoints[0], Vector2(100, 52), "first");
    expectNear(path.mPoints[1], Vector2(99, 50), "second");
}

TEST(GamePath, DegeneratePathsGiveFinitePoints)
{
    const GamePath repeated = makePath({Vector2(1, 1), Vector2(1, 1), Vector2(3, 1)}, false);
    for (float t : {-0.5f, 0.0f, 0.5f, 1.0f}) {
        const Vector2 p = repeated.evaluate(t);
        EXPECT_TRUE(std::isfinite(p.X) && std::isfinite(p.Y)) << t;
    }
    // The first segment has length 0, so half of the total 2 falls 1 unit into the second.
    expectNear(repeated.evaluate(0.5f), Vector2(2, 1), "after the repeated point");

    const GamePath single = makePath({Vector2(4, 5)}, true);
    // The closing segment of a single point has no length either.
    expectNear(single.evaluate(0.3f), Vector2(4, 5), "one point");
    EXPECT_EQ(makePath({}, false).evaluate(0.5f), Vector2());
}

} // namespace

} // namespace GamePathTests
