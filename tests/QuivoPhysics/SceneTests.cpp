// Whole-scene oracles: closed forms, symmetry, rest and repeatability.
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "PhysicsScenes.h"
#include "support/AllocationCounter.h"

namespace SceneTests {

using Orvane::Vector2;
using QuivoPhysics::Body;
using QuivoPhysics::ClosedShape;
using QuivoPhysics::World;
using namespace QuivoPhysics::Scenes;

namespace {

// Position and velocity after n steps of semi-implicit Euler with the world's
// damping d applied after each step: v' = d (v + g dt), x' = x + (v + g dt) dt.
void closedForm(double x0, double v0, double g, double dt, double d, int n, double& x, double& v)
{
    const double dn = std::pow(d, n);
    const double geometric = (1.0 - dn) / (1.0 - d);    // sum of d^k, k = 0 .. n-1
    v = dn * v0 + g * dt * d * geometric;
    const double velocitySum = v0 * geometric + g * dt * d / (1.0 - d) * (n - geometric);
    x = x0 + n * g * dt * dt + dt * velocitySum;
}

std::vector<Vector2> positions(const Body& body)
{
    std::vector<Vector2> out;
    for (const auto& pm : body.mPointMasses) out.push_back(pm.Position);
    return out;
}

} // namespace

TEST(Scenes, AuthoredOutlinesRunClockwise)
{
    for (auto make : {makeTypicalLevel, makeStressScene, makeChaoticScene}) {
        const auto scene = make();
        for (const auto& body : scene->bodies) EXPECT_TRUE(body->mBaseShape.isClockwise());
    }
    EXPECT_EQ(makeTypicalLevel()->bodies.size(), 40u);
}

TEST(Scenes, FreeFallFollowsSemiImplicitEulerWithDamping)
{
    Scene scene(2);
    FallingBody* body = scene.add<FallingBody>(makeBox(1.0f, 1.0f), 2.0f, Vector2(0, 0), 0.0f, Vector2::One, false);
    body->setVelocity(Vector2(3.0f, 4.0f));
    const int steps = 400;
    scene.step(steps);

    double x;
    double vx;
    double y;
    double vy;
    closedForm(0.0, 3.0, 0.0, kStep, 0.999, steps, x, vx);
    closedForm(0.0, 4.0, kGravity.Y, kStep, 0.999, steps, y, vy);
    EXPECT_NEAR(body->mPointMasses[0].Velocity.X, vx, 1e-4);
    EXPECT_NEAR(body->mPointMasses[0].Velocity.Y, vy, 1e-4);
    // The box's centre started at the origin.
    body->derivePositionAndAngle(kStep);
    EXPECT_NEAR(body->mDerivedPosition.X, x, 1e-3);
    EXPECT_NEAR(body->mDerivedPosition.Y, y, 1e-3);
    // Every point moved alike.
    EXPECT_NEAR(body->mDerivedAngle, 0.0f, 1e-3f);
}

TEST(Scenes, StaticBodiesNeverMove)
{
    const auto scene = makeTypicalLevel();
    std::vector<std::vector<Vector2>> before;
    for (const auto& body : scene->bodies) before.push_back(positions(*body));
    scene->step(600);
    int statics = 0;
    for (std::size_t i = 0; i < scene->bodies.size(); ++i) {
        const Body& body = *scene->bodies[i];
        if (!body.mIsStatic) continue;
        ++statics;
        EXPECT_EQ(positions(body), before[i]) << "body " << i;
        for (const auto& pm : body.mPointMasses) EXPECT_EQ(pm.Velocity, Vector2::Zero);
    }
    EXPECT_EQ(statics, 13);
    EXPECT_EQ(scene->world->getNonFiniteBodyCount(), 0);
}

TEST(Scenes, StiffBoxDroppedOnTheGroundStopsDrifting)
{
    const auto scene = makeBoxDrop(3.0f);
    Body& box = *scene->bodies[1];
    scene->step(600);
    const Vector2 settled = box.mDerivedPosition;
    EXPECT_NEAR(settled.Y, 0.5f, 0.02f);
    float largest = 0.0f;
    for (int i = 0; i < 400; ++i) {
        scene->step();
        largest = std::fmax(largest, (box.mDerivedPosition - settled).length());
    }
    EXPECT_LT(largest, 1e-3f);
    EXPECT_NEAR(box.mDerivedAngle, 0.0f, 1e-3f);
    EXPECT_EQ(scene->world->mPenetrationCount, 0);
}

TEST(Scenes, OneMovingBodyKeepsMirrorSymmetry)
{
    // A box thrown at an angle onto a flat ground, and its mirror image. The
    // mirror of a clockwise box is the same box with its points in reverse
    // order, so point i of one run answers point 3 - i of the other.
    const auto run = [](float sign) {
        std::unique_ptr<Scene> scene(new Scene(2));
        scene->world->setWorldLimits(Vector2(-10, -5), Vector2(10, 15));
        scene->addStatic(makeGroundPiece(-8.0f, 8.0f, 2, -2.0f, [](float) { return 0.0f; }));
        Body* box = scene->add<FallingSpringBody>(makeBox(1.0f, 0.6f), 1.0f, 500.0f, 10.0f, 400.0f, 10.0f,
                                                  Vector2(sign * 1.0f, 2.0f), sign * 0.4f, Vector2::One, false);
        box->setVelocity(Vector2(sign * -2.0f, 1.0f));
        scene->step(300);
        return scene;
    };
    const auto right = run(1.0f);
    const auto left = run(-1.0f);
    const Body& a = *right->bodies[1];
    const Body& b = *left->bodies[1];
    // It has hit the ground and turned.
    EXPECT_LT(a.mAABB.Min.Y, 0.05f);
    for (int i = 0; i < 4; ++i) {
        const Vector2 p = a.mPointMasses[i].Position;
        const Vector2 q = b.mPointMasses[3 - i].Position;
        EXPECT_NEAR(p.X, -q.X, 2e-4f) << "point " << i;
        EXPECT_NEAR(p.Y, q.Y, 2e-4f) << "point " << i;
    }
    EXPECT_NEAR(a.mDerivedAngle, -b.mDerivedAngle, 2e-4f);
}

TEST(Scenes, SameSceneTwiceGivesTheSameBytes)
{
    for (auto make : {makeChaoticScene, makeTypicalLevel}) {
        const auto first = make();
        const auto second = make();
        first->step(500);
        second->step(500);
        EXPECT_EQ(snapshot(*first->world), snapshot(*second->world));
    }
}

// A body's outline copy, which the narrow phase reads in place of its
// points, is either the points to the bit or marked out of date: after every
// step of scenes that push bodies into one another, and with bodies set
// aside between steps (which then are not refreshed).
TEST(Scenes, OutlineCopiesAreCurrentOrMarkedOutOfDate)
{
    for (auto make : {makeChaoticScene, makeTypicalLevel}) {
        const auto scene = make();
        int checked = 0;
        for (int step = 0; step < 400; ++step) {
            scene->step();
            for (const auto& body : scene->bodies) {
                if (step % 50 == 49 && !body->mIsStatic) body->mIgnoreMe = true;
                if (!body->mOutlineCurrent) continue;
                for (int i = 0; i < body->mPointMassCount; ++i) {
                    const Vector2& p = body->mPointMasses[i].Position;
                    ASSERT_EQ(std::memcmp(&body->mOutlineX[i], &p.X, sizeof p.X), 0) << "step " << step;
                    ASSERT_EQ(std::memcmp(&body->mOutlineY[i], &p.Y, sizeof p.Y), 0) << "step " << step;
                }
                ++checked;
            }
        }
        EXPECT_GT(checked, 1000);
    }
}

TEST(Scenes, ChaoticSceneMatchesItsRecordedHash)
{
    // Any change to the step, the collision response or the float order of
    // operations changes this number. When a change is meant, record the new value.
    const std::uint64_t expected = 0x9bc8883ed6421305ull;
    const auto scene = makeChaoticScene();
    scene->step(600);
    const std::uint64_t actual = hashState(*scene->world);
    EXPECT_EQ(actual, expected) << "determinism hash is 0x" << std::hex << actual;
}

// The benchmark scenes and a random pit, with their hashes as the step gave
// them before it was tuned for speed: the typical level drives the car over
// touching ground pieces, past platforms and boxes; the stress scene keeps
// a hundred bodies in contact. Faster code must give the same bytes.
TEST(Scenes, BenchmarkScenesMatchTheirRecordedHashes)
{
    struct Case {
        const char* name;
        std::unique_ptr<Scene> (*make)();
        int steps;
        std::uint64_t expected;
    };
    const Case cases[] = {
        {"typical level", &makeTypicalLevel, 2000, 0x6dcc53bb02dfc028ull},
        {"stress scene", &makeStressScene, 1500, 0x69c441346b36f18cull},
        {"random pit", [] { return makeRandomPit(60, 1234); }, 2000, 0x39cd2f9a8ae57d98ull},
    };
    for (const Case& c : cases) {
        const auto scene = c.make();
        scene->step(c.steps);
        const std::uint64_t actual = hashState(*scene->world);
        EXPECT_EQ(actual, c.expected) << c.name << ": determinism hash is 0x" << std::hex << actual;
    }
}

// A world reserves what its steps fill as bodies register: from the first
// step on, nothing is allocated (counted, so exact in every build).
TEST(Scenes, StepsAllocateNothingFromTheFirst)
{
    struct Case {
        const char* name;
        std::unique_ptr<Scene> (*make)();
    };
    const Case cases[] = {
        {"typical level", &makeTypicalLevel},
        {"stress scene", &makeStressScene},
        {"chaotic scene", &makeChaoticScene},
        {"random pit", [] { return makeRandomPit(60, 1234); }},
    };
    {
        // The counter sees an allocation: one that saw none would pass anything.
        const long long before = PlonkoTest::allocationCount();
        std::vector<int> kept(64);
        EXPECT_GT(PlonkoTest::allocationCount() - before, 0) << kept.size();
    }
    for (const Case& c : cases) {
        const auto scene = c.make();
        const long long before = PlonkoTest::allocationCount();
        scene->step(200);
        EXPECT_EQ(PlonkoTest::allocationCount() - before, 0) << c.name;
    }
}

TEST(Scenes, SeededSoakStaysFiniteAndBounded)
{
    const int count = 100;
    const auto scene = makeRandomPit(count, 20240611u);
    ASSERT_EQ(scene->bodies.size(), static_cast<std::size_t>(count + 3));
    const Orvane::AABB& limits = scene->world->getWorldLimits();
    int nonFiniteSteps = 0;
    float fastest = 0.0f;
    // Twenty simulated seconds.
    for (int i = 0; i < 4000; ++i) {
        scene->step();
        if (scene->world->getNonFiniteBodyCount() != 0) ++nonFiniteSteps;
        if (i % 100 != 99) continue;
        for (const auto& body : scene->bodies) {
            for (const auto& pm : body->mPointMasses) {
                ASSERT_TRUE(limits.contains(pm.Position)) << pm.Position.X << "," << pm.Position.Y;
                fastest = std::fmax(fastest, pm.Velocity.length());
            }
        }
    }
    EXPECT_EQ(nonFiniteSteps, 0);
    EXPECT_LT(fastest, 50.0f);
}

} // namespace SceneTests
