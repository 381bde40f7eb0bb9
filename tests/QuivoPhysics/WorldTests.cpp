/*
 * Checks the world's bookkeeping around its bodies: the table of material pairs, the vertical
 * bands, the linked sweep list, and what a step does with static, ignored and non-finite bodies. A
 * body given a world registers itself on construction, so it is banded and sorted before the test
 * touches it. The tests own their bodies, in a vector or on the stack, and declare them after the
 * world, so the bodies are destroyed first; the last test reverses that order on purpose.
 */
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QuivoPhysics/Body.h"
#include "QuivoPhysics/ExternalSpring.h"
#include "QuivoPhysics/World.h"

namespace WorldTests {

using Orvane::Vector2;
using QuivoPhysics::Body;
using QuivoPhysics::ClosedShape;
using QuivoPhysics::MaterialPair;
using QuivoPhysics::World;

namespace {

// A clockwise box from (x0, y0) to (x1, y1), in world coordinates.
ClosedShape box(float x0, float y0, float x1, float y1)
{
    // The order fixes the indices the tests use: 0 bottom left, 1 top left, 2 top right, 3 bottom
    // right.
    return ClosedShape({Vector2(x0, y0), Vector2(x0, y1), Vector2(x1, y1), Vector2(x1, y0)});
}

// A static body over the given box.
Body* addStatic(World& world, std::vector<std::unique_ptr<Body>>& keep, float x0, float y0, float x1, float y1)
{
    // Mass zero makes the body static, and the zero offset leaves the outline in world
    // coordinates. Each body is held by pointer, so its address stays put while the vector grows;
    // the sweep list links nodes inside the bodies.
    keep.emplace_back(new Body(&world, box(x0, y0, x1, y1), 0.0f, Vector2::Zero, 0.0f, Vector2::One, false));
    return keep.back().get();
}

// The sweep list read from its head: "s" start, "e" end, "|" marker.
std::string sweepList(const World& world)
{
    std::string out;
    // An empty list has a null head and gives an empty string.
    for (const Body::BodyBoundary* node = world.getBoundaryHead(); node != nullptr; node = node->next) {
        out += node->type == Body::BodyBoundary::Begin ? 's' : node->type == Body::BodyBoundary::End ? 'e' : '|';
    }
    return out;
}

// Only its address matters: the tests that install it do not step the world.
bool noContact(void*, Body*, int, Body*, int, int, Vector2, float)
{
    return false;
}

} // namespace

TEST(World, StartsWithOneDefaultMaterial)
{
    World world(100);
    EXPECT_EQ(world.mMaterialCount, 1);
    EXPECT_FLOAT_EQ(world.mPenetrationThreshold, 0.3f);
    EXPECT_EQ(world.mPenetrationCount, 0);
    // The constructor's argument is room reserved for bodies, not a count of them.
    EXPECT_EQ(world.mBodies.capacity(), 100u);
    EXPECT_EQ(world.getWorldLimits().Min, Vector2(-20, -20));
    EXPECT_EQ(world.getWorldLimits().Max, Vector2(20, 20));
    const MaterialPair* pair = world.getMaterialPair(0, 0);
    ASSERT_NE(pair, nullptr);
    EXPECT_TRUE(pair->Collide);
    EXPECT_FLOAT_EQ(pair->Elasticity, 0.8f);
    EXPECT_FLOAT_EQ(pair->Friction, 0.3f);
    EXPECT_EQ(pair->Callback, &World::_defaultStaticCollisionCallback);

    // A bare pair has its own defaults.
    const MaterialPair bare;
    EXPECT_FLOAT_EQ(bare.Elasticity, 0.7f);
    EXPECT_EQ(bare.Callback, nullptr);
}

TEST(World, MaterialsKeepTheirPairsAsTheTableGrows)
{
    World world(1);
    EXPECT_EQ(world.addMaterial(), 1);
    // Friction comes first, then elasticity. The pair is written as (1, 0) and read back below in
    // both orders, since one pair serves both.
    world.setMaterialPairData(1, 0, 0.2f, 0.5f);
    world.setMaterialPairCollide(1, 1, false);
    world.setMaterialPairFilterCallback(0, 1, &noContact, &world);
    // The table grows from 2 by 2 to 3 by 3 here. Settings made before must keep their places, and
    // the new row and column start from the defaults.
    EXPECT_EQ(world.addMaterial(), 2);
    EXPECT_EQ(world.mMaterialCount, 3);

    for (const auto& ab : {std::make_pair(1, 0), std::make_pair(0, 1)}) {
        const MaterialPair* pair = world.getMaterialPair(ab.first, ab.second);
        EXPECT_FLOAT_EQ(pair->Friction, 0.2f);
        EXPECT_FLOAT_EQ(pair->Elasticity, 0.5f);
        EXPECT_EQ(pair->Callback, &noContact);
        EXPECT_EQ(pair->CallbackUserData, &world);
    }
    EXPECT_FALSE(world.getMaterialPair(1, 1)->Collide);
    EXPECT_TRUE(world.getMaterialPair(2, 1)->Collide);
    EXPECT_FLOAT_EQ(world.getMaterialPair(2, 2)->Elasticity, 0.8f);
}

TEST(World, PairSettersIgnoreIndicesOutOfRange)
{
    World world(1);
    world.addMaterial();
    // With two materials the valid indices are 0 and 1. The calls try an index far too large, a
    // negative one and the first one past the end.
    world.setMaterialPairData(0, 5, 0.9f, 0.9f);
    world.setMaterialPairData(-1, 0, 0.9f, 0.9f);
    world.setMaterialPairCollide(2, 2, false);
    world.setMaterialPairFilterCallback(0, 2, &noContact, nullptr);
    for (int a = 0; a < 2; ++a) {
        for (int b = 0; b < 2; ++b) {
            EXPECT_FLOAT_EQ(world.getMaterialPair(a, b)->Friction, 0.3f);
            EXPECT_TRUE(world.getMaterialPair(a, b)->Collide);
            EXPECT_EQ(world.getMaterialPair(a, b)->Callback, &World::_defaultStaticCollisionCallback);
        }
    }
    EXPECT_EQ(world.getMaterialPair(0, 2), nullptr);
}

TEST(World, BandsCoverTheBoxAndClampAtTheLimits)
{
    World world(4);
    std::vector<std::unique_ptr<Body>> keep;
    struct Case {
        float y0;
        float y1;
        std::uint32_t mask;
    };
    // Limits -20..20: bands of 1.25.
    const Case cases[] = {
        {-20.0f, -19.0f, 0x1u},
        {-20.0f, -18.75f, 0x3u},
        {-30.0f, -25.0f, 0x1u},
        {25.0f, 30.0f, 0x80000000u},
        {-100.0f, 100.0f, 0xffffffffu},
        {0.1f, 0.2f, 1u << 16},
    };
    // A box sets the bit of each band from its bottom to its top. A top of -18.75 lies exactly on
    // the border 1.25 above the lower limit and so counts for band 1 too, giving 0x3. For 0.1 to
    // 0.2, 20.1 / 1.25 is about 16.1, hence bit 16 alone. Boxes wholly outside the limits go to
    // the nearest end band.
    for (const Case& c : cases) {
        Body* body = addStatic(world, keep, 0.0f, c.y0, 1.0f, c.y1);
        EXPECT_EQ(body->mBitMaskY, c.mask) << c.y0 << ".." << c.y1;
    }
    // New limits recompute every body.
    world.setWorldLimits(Vector2(-40, 0), Vector2(40, 32));
    // The height is now 32, so each band is 1 high. The box from -20 to -19 lies below the new
    // lower limit and clamps to band 0.
    EXPECT_EQ(keep[0]->mBitMaskY, 0x1u);
    EXPECT_EQ(keep[5]->mBitMaskY, 0x1u);
    // 25 to 30 covers bands 25 up to and including 30, which is six bits.
    EXPECT_EQ(keep[3]->mBitMaskY, 0x7e000000u);
}

TEST(World, ZeroHeightWorldPutsEverythingInTheFirstBand)
{
    World world(4);
    // Equal lower and upper limits leave bands of no height, so a plain division by the band
    // height would be a division by zero.
    world.setWorldLimits(Vector2(-10, 0), Vector2(10, 0));
    std::vector<std::unique_ptr<Body>> keep;
    EXPECT_EQ(addStatic(world, keep, 0, -5, 1, 5)->mBitMaskY, 0x1u);
    EXPECT_EQ(addStatic(world, keep, 0, 5, 1, 6)->mBitMaskY, 0x1u);
    Body nanBox(&world, box(0, 0, 1, 1), 1.0f, Vector2::Zero, 0.0f, Vector2::One, false);
    // The box is spoilt directly and the mask asked for by hand, because a NaN cannot be turned
    // into a meaningful band index.
    nanBox.mAABB.Min.Y = std::numeric_limits<float>::quiet_NaN();
    world.updateBodyBitmask(&nanBox);
    EXPECT_EQ(nanBox.mBitMaskY, 0x1u);
}

TEST(World, StaticBodyAddedLaterStillGetsItsBands)
{
    World world(4);
    world.setWorldLimits(Vector2(0, 0), Vector2(32, 32));
    std::vector<std::unique_ptr<Body>> keep;
    Body* floor = addStatic(world, keep, 0, 4.5f, 10, 6.5f);
    // Bands are 1 high, so 4.5 to 6.5 touches bands 4, 5 and 6.
    EXPECT_EQ(floor->mBitMaskY, 0x70u);
    // Taken out and put back: still banded.
    world.removeBody(floor);
    // Wiped so that the check below can pass only if addBody works the bands out again.
    floor->mBitMaskY = 0;
    world.addBody(floor);
    EXPECT_EQ(floor->mBitMaskY, 0x70u);
}

TEST(World, BodiesAreRegisteredOnce)
{
    World world(4);
    Body body(&world, box(0, 0, 1, 1), 1.0f, Vector2::Zero, 0.0f, Vector2::One, false);
    world.addBody(&body);
    EXPECT_EQ(world.mBodies.size(), 1u);
    EXPECT_EQ(sweepList(world), "se");

    // Built without a world, so it is registered nowhere; removing it must not disturb the list.
    Body other(nullptr, box(0, 0, 1, 1), 1.0f, Vector2::Zero, 0.0f, Vector2::One, false);
    world.removeBody(&other);
    EXPECT_EQ(world.mBodies.size(), 1u);
    EXPECT_EQ(sweepList(world), "se");
}

TEST(World, SweepListSeparatesGroupsWithMarkers)
{
    World world(4);
    std::vector<std::unique_ptr<Body>> keep;
    addStatic(world, keep, 0, 0, 1, 1);
    addStatic(world, keep, 5, 0, 6, 1);
    // A marker stands where no box is open along x, between one group of overlapping spans and the
    // next.
    EXPECT_EQ(sweepList(world), "se|se");
    // The list's nodes are members of the bodies themselves, so a body must be unlinked before it
    // is destroyed.
    EXPECT_EQ(world.getBoundaryHead(), &keep[0]->mBoundaryStart);

    World overlapping(4);
    std::vector<std::unique_ptr<Body>> keep2;
    addStatic(overlapping, keep2, 0, 0, 2, 1);
    addStatic(overlapping, keep2, 1, 0, 3, 1);
    EXPECT_EQ(sweepList(overlapping), "ssee");

    // Added in reverse order, sorted all the same.
    World reverse(4);
    std::vector<std::unique_ptr<Body>> keep3;
    addStatic(reverse, keep3, 5, 0, 6, 1);
    addStatic(reverse, keep3, 0, 0, 1, 1);
    addStatic(reverse, keep3, 10, 0, 11, 1);
    EXPECT_EQ(sweepList(reverse), "se|se|se");
    EXPECT_EQ(reverse.getBoundaryHead(), &keep3[1]->mBoundaryStart);
}

TEST(World, SweepListStartsAfreshWhenTheLastBodyLeaves)
{
    World world(4);
    std::vector<std::unique_ptr<Body>> keep;
    Body* left = addStatic(world, keep, 0, 0, 1, 1);
    Body* right = addStatic(world, keep, 5, 0, 6, 1);
    world.removeBody(right);
    // The marker that separated the two groups stays behind as the tail.
    EXPECT_EQ(sweepList(world), "se|");
    world.removeBody(left);
    // Removing the last body must drop that leftover marker as well, or the list would not be
    // empty.
    EXPECT_EQ(world.getBoundaryHead(), nullptr);

    // A body added now is in the list and meets the next one.
    world.addBody(right);
    // Overlaps the box put back above by half a unit each way.
    Body mover(&world, box(5.5f, 0.5f, 6.5f, 1.5f), 1.0f, Vector2::Zero, 0.0f, Vector2::One, false);
    EXPECT_EQ(sweepList(world), "ssee");
    int contacts = 0;
    // The lambda captures nothing, so it can serve as a plain function pointer; the counter
    // reaches it through the user data.
    world.setMaterialPairFilterCallback(
        0, 0,
        [](void* count, Body*, int, Body*, int, int, Vector2, float) {
            ++*static_cast<int*>(count);
            return false;
        },
        &contacts);
    world.update(0.005f);
    EXPECT_GT(contacts, 0);
}

TEST(World, StaticBodiesAreNeverSteppedButSpringsStillPushThem)
{
    World world(4);
    Body ground(&world, box(-5, -1, 5, 0), 0.0f, Vector2::Zero, 0.0f, Vector2::One, false);
    Body ball(&world, box(-0.5f, 3, 0.5f, 4), 1.0f, Vector2::Zero, 0.0f, Vector2::One, false);
    // Joins the ground's corner (-5, 0) to the ball's corner (-0.5, 3) with rest length 0, so it
    // pulls from the first step.
    QuivoPhysics::ExternalSpring spring(&world, &ground, 1, &ball, 0, 0.0f, 5.0f, 0.0f);
    // Planted values: a step that integrated the ground or derived its motion would change them.
    ground.mPointMasses[2].Velocity = Vector2(1, 1);
    ground.mDerivedOmega = 7.0f;
    for (int i = 0; i < 20; ++i) world.update(0.005f);
    EXPECT_EQ(ground.mPointMasses[1].Position, Vector2(-5, 0));
    EXPECT_EQ(ground.mPointMasses[2].Velocity, Vector2(1, 1));
    EXPECT_EQ(ground.mDerivedOmega, 7.0f);
    EXPECT_GT(ground.mPointMasses[1].Force.length(), 0.0f);
    EXPECT_NE(ball.mPointMasses[0].Position, Vector2(-0.5f, 3));
}

TEST(World, IgnoredBodyWaitsUntilTouched)
{
    World world(4);
    Body sleeper(&world, box(0, 0, 1, 1), 1.0f, Vector2::Zero, 0.0f, Vector2::One, false);
    sleeper.mIgnoreMe = true;
    // Setting a velocity does not wake the body; the step below leaves both position and velocity
    // as they are.
    sleeper.setVelocity(Vector2(1, 0));
    world.update(0.005f);
    EXPECT_EQ(sleeper.mPointMasses[0].Position, Vector2(0, 0));
    EXPECT_TRUE(sleeper.mIgnoreMe);
    EXPECT_EQ(sleeper.mPointMasses[0].Velocity, Vector2(1, 0));

    // A body moving into it wakes it.
    Body mover(&world, box(-1.1f, 0.2f, 0.05f, 0.8f), 1.0f, Vector2::Zero, 0.0f, Vector2::One, false);
    // Its right edge at 0.05 already reaches past the sleeper's left edge at 0, so the two overlap
    // from the start.
    mover.setVelocity(Vector2(1, 0));
    world.update(0.005f);
    EXPECT_FALSE(sleeper.mIgnoreMe);
}

TEST(World, GetBodyContainingSearchesEitherWay)
{
    World world(4);
    std::vector<std::unique_ptr<Body>> keep;
    Body* first = addStatic(world, keep, 0, 0, 2, 2);
    Body* second = addStatic(world, keep, 1, 1, 3, 3);
    // The point lies in both boxes. False searches in the order the bodies were added, true from
    // the last one back.
    EXPECT_EQ(world.getBodyContaining(Vector2(1.5f, 1.5f), false), first);
    EXPECT_EQ(world.getBodyContaining(Vector2(1.5f, 1.5f), true), second);
    EXPECT_EQ(world.getBodyContaining(Vector2(2.5f, 2.5f), false), second);
    EXPECT_EQ(world.getBodyContaining(Vector2(5, 5), false), nullptr);
}

TEST(World, CountsBodiesThatAreNotFinite)
{
    World world(4);
    Body good(&world, box(0, 0, 1, 1), 1.0f, Vector2::Zero, 0.0f, Vector2::One, false);
    Body bad(&world, box(5, 0, 6, 1), 1.0f, Vector2::Zero, 0.0f, Vector2::One, false);
    world.update(0.005f);
    EXPECT_EQ(world.getNonFiniteBodyCount(), 0);
    // Read after a step in which the body was finite, so this is the pose it must return to.
    const Vector2 wholeAt = bad.mDerivedPosition;
    const std::vector<Vector2> rest = bad.transformShapeVertices(wholeAt, bad.mDerivedAngle, bad.mScale);
    // One infinite coordinate in one point is enough to count the whole body.
    bad.mPointMasses[2].Position.X = std::numeric_limits<float>::infinity();
    world.update(0.005f);
    EXPECT_EQ(world.getNonFiniteBodyCount(), 1);
    // Put back at rest in its rest shape where it last stood whole; still a
    // member of the world, still walked by the step.
    for (std::size_t i = 0; i < rest.size(); ++i) {
        EXPECT_EQ(bad.mPointMasses[i].Position, rest[i]) << i;
        EXPECT_EQ(bad.mPointMasses[i].Velocity, Vector2::Zero) << i;
    }
    EXPECT_EQ(bad.mDerivedPosition, wholeAt);
    EXPECT_EQ(world.mBodies.size(), 2u);
    // Sets the corner to its place in the box by hand. The count then falls back to 0, as it
    // covers the latest step and is not a running total.
    bad.mPointMasses[2].Position = Vector2(6, 1);
    bad.mPointMasses[2].Velocity = Vector2::Zero;
    world.update(0.005f);
    EXPECT_EQ(world.getNonFiniteBodyCount(), 0);
}

TEST(World, BodiesOutliveTheirWorldSafely)
{
    std::unique_ptr<Body> body;
    {
        World world(4);
        body.reset(new Body(&world, box(0, 0, 1, 1), 1.0f, Vector2::Zero, 0.0f, Vector2::One, false));
    }
    // The world clears the back pointer as it goes, so the body's own destructor has no dead world
    // to unregister from.
    EXPECT_EQ(body->mWorld, nullptr);
    body.reset();
}

} // namespace WorldTests
