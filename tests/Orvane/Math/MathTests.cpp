/*
 * Checks the 2D maths helpers: vectors, bounding boxes, spring forces, orientation and the ring
 * buffer. The expected numbers are small enough to work out by hand, and the edge cases pin down
 * behaviour that callers could otherwise guess wrongly, such as zero length, shared edges, empty
 * boxes and zero capacity. Each test builds its own objects, so the tests can run in any order.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "Orvane/Math/AABB.h"
#include "Orvane/Math/RingBuffer.h"
#include "Orvane/Math/Vector2.h"
#include "Orvane/Math/VectorTools.h"

namespace MathTests {

using Orvane::AABB;
using Orvane::RingBuffer;
using Orvane::Vector2;
using Orvane::VectorTools;

TEST(Vector2, NormaliseReturnsOldLengthAndLeavesTinyVectorsAlone)
{
    struct Case { Vector2 in; float length; Vector2 out; };
    // The length of 1e-9 is not zero but still too small to divide by, so the vector keeps its
    // value and its true length is returned.
    const Case cases[] = {
        {{3, 4}, 5.0f, {0.6f, 0.8f}},
        {{0, 0}, 0.0f, {0, 0}},
        {{1e-9f, 0}, 1e-9f, {1e-9f, 0}},
    };
    for (const Case& c : cases) {
        Vector2 v = c.in;
        EXPECT_FLOAT_EQ(v.normalise(), c.length);
        EXPECT_FLOAT_EQ(v.X, c.out.X);
        EXPECT_FLOAT_EQ(v.Y, c.out.Y);
    }
}

TEST(Vector2, LerpExtrapolatesAndSlerpEasesWithCosine)
{
    // The factor is not clamped to 1, so 2 goes as far beyond the target as the target is from the
    // start.
    const Vector2 l = Vector2(0, 0).lerp(Vector2(1, 1), 2.0f);
    EXPECT_EQ(l, Vector2(2, 2));

    const Vector2 mid = Vector2(0, 0).slerp(Vector2(2, 4), 0.5f);
    EXPECT_NEAR(mid.X, 1.0f, 1e-6f);
    EXPECT_NEAR(mid.Y, 2.0f, 1e-6f);

    // The easing weight is (1 - cos(πt)) / 2. At t = 0.25 that is about 0.146, well below the 0.25
    // of a linear blend.
    const double quarter = 0.5 - 0.5 * std::cos(M_PI / 4.0);
    const Vector2 q = Vector2(0, 0).slerp(Vector2(1, 0), 0.25f);
    EXPECT_NEAR(q.X, quarter, 1e-6);

    // t = 2 goes round the cosine back to the start.
    const Vector2 back = Vector2(3, 5).slerp(Vector2(7, 9), 2.0f);
    EXPECT_NEAR(back.X, 3.0f, 1e-5f);
    EXPECT_NEAR(back.Y, 5.0f, 1e-5f);
}

TEST(Vector2, ConstantsAndScalarDivision)
{
    EXPECT_EQ(Vector2::Zero, Vector2(0, 0));
    EXPECT_EQ(Vector2::One, Vector2(1, 1));
    EXPECT_EQ(Vector2::UnitX, Vector2(1, 0));
    EXPECT_EQ(Vector2::UnitY, Vector2(0, 1));
    EXPECT_EQ(Vector2(2, 4) / 2.0f, Vector2(1, 2));
    // Dividing by a vector works on each component separately: 2 / 2 and 9 / 3.
    EXPECT_EQ(Vector2(2, 9) / Vector2(2, 3), Vector2(1, 3));
}

TEST(AABB, ExpandContainsAndIntersect)
{
    AABB box;
    EXPECT_FALSE(box.contains(Vector2(0, 0))) << "an empty box holds no point";
    box.expandToInclude(Vector2(5, -3));
    EXPECT_EQ(box.Validity, 1);
    // The first point replaces both corners. Merging it with the zero corners of an empty box
    // would give a minimum of (0, -3) instead.
    EXPECT_EQ(box.Min, Vector2(5, -3));
    EXPECT_EQ(box.Max, Vector2(5, -3));
    box.expandToInclude(Vector2(7, 1));
    box.expandToInclude(Vector2(-1, -4));
    EXPECT_EQ(box.Min, Vector2(-1, -4));
    EXPECT_EQ(box.Max, Vector2(7, 1));
    EXPECT_TRUE(box.contains(Vector2(7, 0))) << "edges are inclusive";
    EXPECT_FALSE(box.contains(Vector2(7.01f, 0)));
    EXPECT_EQ(box.getCenter(), Vector2(3, -1.5f));

    const AABB a(Vector2(0, 0), Vector2(1, 1));
    EXPECT_TRUE(a.intersects(AABB(Vector2(1, 0), Vector2(2, 1)))) << "shared edge";
    EXPECT_TRUE(a.intersects(AABB(Vector2(1, 1), Vector2(2, 2)))) << "shared corner";
    EXPECT_FALSE(a.intersects(AABB(Vector2(1.5f, 0), Vector2(2, 1))));

    AABB empty;
    empty.clear();
    // Unlike contains(), this does not ask whether the box is empty, so the cleared corners at (0,
    // 0) touch the corner of `a`.
    EXPECT_TRUE(empty.intersects(a)) << "intersects answers from the corners alone";

    AABB grown(Vector2(2, 2), Vector2(3, 3));
    grown.expandToInclude(empty);
    // Adding a box also ignores whether it is empty, so the minimum moves from (2, 2) to the
    // origin. Callers that do not want this have to check Validity first.
    EXPECT_EQ(grown.Min, Vector2(0, 0)) << "an empty box adds its zero corners";
}

TEST(VectorTools, SpringForces)
{
    // Coinciding points: no direction, no force, whatever the velocities.
    const Vector2 f0 = VectorTools::calculateSpringForce(Vector2(1, 1), Vector2(5, 5), Vector2(1, 1), Vector2(-3, 2),
                                                         2.0f, 100.0f, 10.0f);
    // The direction comes from the distance between the points, and at distance 0 there is nothing
    // to divide by.
    EXPECT_EQ(f0, Vector2::Zero);

    // Stretched spring along x: pulls A towards B; damping opposes separation.
    const Vector2 f1 = VectorTools::calculateSpringForce(Vector2(3, 0), Vector2(1, 0), Vector2(0, 0), Vector2(0, 0),
                                                         2.0f, 10.0f, 0.5f);
    // The spring is stretched by 1, which gives -10, and A moves away at speed 1, so damping adds
    // -0.5 for a total of -10.5.
    EXPECT_FLOAT_EQ(f1.X, (2.0f - 3.0f) * 10.0f - 1.0f * 0.5f);
    EXPECT_FLOAT_EQ(f1.Y, 0.0f);

    // The slack form is zero inside the rest length and full at or beyond it.
    EXPECT_EQ(VectorTools::calculateSpringForceAllowSlack(Vector2(1, 0), Vector2(1, 0), Vector2(0, 0), Vector2(0, 0),
                                                          2.0f, 10.0f, 0.5f),
              Vector2::Zero);
    const Vector2 slack = VectorTools::calculateSpringForceAllowSlack(Vector2(3, 0), Vector2(1, 0), Vector2(0, 0),
                                                                      Vector2(0, 0), 2.0f, 10.0f, 0.5f);
    EXPECT_EQ(slack, f1);
    const Vector2 atRest = VectorTools::calculateSpringForceAllowSlack(Vector2(0, 2), Vector2(0, 1), Vector2(0, 0),
                                                                       Vector2(0, 0), 2.0f, 10.0f, 0.5f);
    // The length equals the rest length of 2, so the spring term is 0. Zero slack already counts
    // as taut, which leaves the damping of 1 * 0.5 against the motion.
    EXPECT_FLOAT_EQ(atRest.Y, -0.5f) << "at the rest length only damping acts";
}

TEST(VectorTools, OrientationAndRotation)
{
    // Parallel vectors count as counter-clockwise, so the comparison includes a cross product of
    // 0. The next two pairs give 1 and -1.
    EXPECT_TRUE(VectorTools::isCCW(Vector2(1, 0), Vector2(2, 0)));
    EXPECT_TRUE(VectorTools::isCCW(Vector2(1, 0), Vector2(0, 1)));
    EXPECT_FALSE(VectorTools::isCCW(Vector2(0, 1), Vector2(1, 0)));
    // A positive angle turns the X axis towards the Y axis. The tolerance is needed because π is
    // rounded to a float.
    const Vector2 r = VectorTools::rotateVector(Vector2(1, 0), 3.14159265f / 2.0f);
    EXPECT_NEAR(r.X, 0.0f, 1e-6f);
    EXPECT_NEAR(r.Y, 1.0f, 1e-6f);
}

TEST(RingBuffer, KeepsTheNewestEntries)
{
    RingBuffer<int> ring;
    // The default capacity is 5, so pushing 6 and 7 overwrites 1 and 2. goBack(0) is then 7, the
    // newest, and goBack(4) is 3, the oldest left.
    for (int i = 1; i <= 7; ++i) ring.push(i);
    EXPECT_EQ(ring.getCount(), 5);
    for (int n = 0; n < 5; ++n) EXPECT_EQ(ring.goBack(n), 7 - n);

    RingBuffer<Vector2> partial;
    partial.setCapacity(4);
    partial.push(Vector2(1, 0));
    partial.push(Vector2(2, 0));
    // The count follows the entries pushed and not the capacity, so two of the four places are in
    // use.
    EXPECT_EQ(partial.getCount(), 2);
    EXPECT_EQ(partial.goBack(0).X, 2.0f);
    EXPECT_EQ(partial.goBack(1).X, 1.0f);
}

TEST(RingBuffer, CapacityZeroNeverWrites)
{
    RingBuffer<int> ring;
    ring.setCapacity(0);
    for (int i = 0; i < 10; ++i) ring.push(i);
    EXPECT_EQ(ring.getCount(), 0);
    EXPECT_EQ(ring.goBack(0), 0) << "an empty buffer reads as a default value";
    // A negative capacity is stored as 0, so the push that follows has no room and is ignored.
    ring.setCapacity(-3);
    ring.push(1);
    EXPECT_EQ(ring.getCapacity(), 0);
}

} // namespace MathTests
