#include <gtest/gtest.h>

#include <memory_resource>
#include <set>
#include <vector>

#include "Orvane/Math/Vector2.h"
#include "Plonko/World/KeyframePointPool.h"
#include "support/AllocationCounter.h"
#include "support/LogCapture.h"

namespace KeyframePointPoolTests {

using Orvane::Vector2;
using Points = std::pmr::vector<Vector2>;

Points pointsFrom(Plonko::KeyframePointPool& pool, int count)
{
    Points points(&pool);
    points.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) points.push_back(Vector2(static_cast<float>(i), 1.0f));
    return points;
}

// Keyframes within the room made, cut and recorded again, touch no heap.
TEST(KeyframePointPool, KeyframesWithinItsRoomDoNotAllocate)
{
    Plonko::KeyframePointPool pool(12 * sizeof(Vector2), 50);
    std::vector<Points> keys;
    keys.reserve(50);
    const long long before = PlonkoTest::allocationCount();
    for (int round = 0; round < 3; ++round) {
        keys.clear();
        for (int k = 0; k < 50; ++k) keys.push_back(pointsFrom(pool, 12));
    }
    EXPECT_EQ(PlonkoTest::allocationCount() - before, 0);
    std::set<const Vector2*> distinct;
    for (const Points& p : keys) distinct.insert(p.data());
    EXPECT_EQ(distinct.size(), 50u);
    EXPECT_EQ(keys[49][11], Vector2(11.0f, 1.0f));
}

// More keyframes than the room made: the pool grows (logged), every list stays whole.
TEST(KeyframePointPool, GrowsPastItsRoomLogged)
{
    TestSupport::LogCapture log;
    Plonko::KeyframePointPool pool(3 * sizeof(Vector2), 4);
    std::vector<Points> keys;
    for (int k = 0; k < 40; ++k) keys.push_back(pointsFrom(pool, 3));
    for (const Points& p : keys) ASSERT_EQ(p[2], Vector2(2.0f, 1.0f));
    EXPECT_GE(pool.blockCount(), 40u);
    EXPECT_TRUE(log.has("Replay: keyframe points outgrew 4 keyframes")) << log.text();
}

// A list of another size (a record read for another body) comes from the heap.
TEST(KeyframePointPool, OtherSizesComeFromTheHeap)
{
    Plonko::KeyframePointPool pool(3 * sizeof(Vector2), 4);
    Points other = pointsFrom(pool, 7);
    EXPECT_EQ(other[6], Vector2(6.0f, 1.0f));
    EXPECT_EQ(pool.blockCount(), 4u);
}

} // namespace KeyframePointPoolTests
