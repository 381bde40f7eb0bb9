/*
 * Tests the outline class on shapes small enough to work out by hand. An outline is either built
 * up with begin, addVertex and finish, as the helper does for a 2 by 2 square, or passed whole to
 * the constructor. The results are then read back as vertex lists, transformed copies or a signed
 * area.
 */
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "QuivoPhysics/ClosedShape.h"

namespace ClosedShapeTests {

using Orvane::Vector2;
using QuivoPhysics::ClosedShape;

namespace {

ClosedShape square(bool recentre)
{
    ClosedShape shape;
    shape.begin();
    shape.addVertex(Vector2(0, 0));
    shape.addVertex(Vector2(2, 0));
    shape.addVertex(Vector2(2, 2));
    shape.addVertex(Vector2(0, 2));
    shape.finish(recentre);
    return shape;
}

} // namespace

TEST(ClosedShape, AddVertexCountsFromOneAfterBegin)
{
    ClosedShape shape;
    EXPECT_EQ(shape.addVertex(Vector2(1, 1)), 1);
    EXPECT_EQ(shape.addVertex(Vector2(2, 1)), 2);
    // Drops the two vertices added so far, so the count starts from 1 again.
    shape.begin();
    EXPECT_EQ(shape.getVertexCount(), 0);
    EXPECT_EQ(shape.addVertex(Vector2(3, 3)), 1);
    EXPECT_EQ(shape.addVertex(Vector2(4, 3)), 2);
    EXPECT_EQ(shape.addVertex(Vector2(5, 3)), 3);
}

TEST(ClosedShape, FinishRecentresOnTheMeanOnlyWhenAsked)
{
    // The corners of the square average to (1, 1), which is taken from each: (0, 0) becomes (-1,
    // -1).
    const std::vector<Vector2> centred = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    EXPECT_EQ(square(true).getVertices(), centred);
    const std::vector<Vector2> asGiven = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
    EXPECT_EQ(square(false).getVertices(), asGiven);

    // Without vertices there is no mean to divide out, and finish must leave the list empty.
    ClosedShape empty;
    empty.begin();
    empty.finish(true);
    EXPECT_TRUE(empty.getVertices().empty());
}

TEST(ClosedShape, TransformScalesThenRotatesThenMoves)
{
    // (1, 0) scales to (2, 0), turns a quarter to (0, 2) and moves to (10, 7). Turning before
    // scaling would give (10, 8).
    ClosedShape shape({Vector2(1, 0), Vector2(0, 1)});
    const std::vector<Vector2> out = shape.transformVertices(Vector2(10, 5), 1.5707964f, Vector2(2, 3));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_NEAR(out[0].X, 10.0f, 1e-5f);
    EXPECT_NEAR(out[0].Y, 7.0f, 1e-5f);
    // (0, 1) scales to (0, 3), turns to (-3, 0).
    EXPECT_NEAR(out[1].X, 7.0f, 1e-5f);
    EXPECT_NEAR(out[1].Y, 5.0f, 1e-5f);

    // The writing form fills the front of a longer list and leaves the rest.
    std::vector<Vector2> longer(3, Vector2(-7, -7));
    shape.transformVertices(Vector2(10, 5), 1.5707964f, Vector2(2, 3), longer);
    EXPECT_EQ(longer[0], out[0]);
    EXPECT_EQ(longer[1], out[1]);
    EXPECT_EQ(longer[2], Vector2(-7, -7));
}

TEST(ClosedShape, WindingCheckAcceptsClockwiseOutlinesOnly)
{
    const std::vector<Vector2> clockwise = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    const std::vector<Vector2> counterClockwise = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // Points on one line enclose no area, so they count as neither winding and must be refused.
    const std::vector<Vector2> flat = {{0, 0}, {1, 0}, {2, 0}};
    EXPECT_TRUE(ClosedShape::isClockwise(clockwise));
    EXPECT_FALSE(ClosedShape::isClockwise(counterClockwise));
    EXPECT_FALSE(ClosedShape::isClockwise(flat));
    EXPECT_FALSE(ClosedShape::isClockwise({}));
    EXPECT_DOUBLE_EQ(ClosedShape::getSignedDoubleArea(counterClockwise), 2.0);
    EXPECT_TRUE(ClosedShape(clockwise).isClockwise());
}

} // namespace ClosedShapeTests
