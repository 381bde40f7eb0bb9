#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "QuivoPhysics/Body.h"
#include "QuivoPhysics/World.h"

namespace CollisionTests {

using Orvane::Vector2;
using QuivoPhysics::Body;
using QuivoPhysics::ClosedShape;
using QuivoPhysics::World;

namespace {

const float kDamping = 0.999f;

struct Contact {
    Body* a;
    int pointA;
    Body* b;
    int edgeA;
    int edgeB;
    Vector2 hit;
    float normalVelocity;
};

// Records every contact it is asked about and answers with mAccept.
struct Recorder {
    std::vector<Contact> contacts;
    bool accept = true;

    static bool callback(void* self, Body* a, int pointA, Body* b, int edgeA, int edgeB, Vector2 hit, float normalVelocity)
    {
        Recorder* r = static_cast<Recorder*>(self);
        r->contacts.push_back({a, pointA, b, edgeA, edgeB, hit, normalVelocity});
        return r->accept;
    }
};

// Contacts resolved one at a time: the steps use no time, so nothing moves
// but the response itself.
class CollisionTest : public ::testing::Test {
protected:
    CollisionTest() { mWorld.setMaterialPairFilterCallback(0, 0, &Recorder::callback, &mRecorder); }

    // A body of the given mass per point over an outline in world coordinates.
    Body* add(const std::vector<Vector2>& outline, float mass)
    {
        mBodies.emplace_back(new Body(&mWorld, ClosedShape(outline), mass, Vector2::Zero, 0.0f, Vector2::One, false));
        return mBodies.back().get();
    }
    // A static floor whose top edge (edge 1) runs along y = 0 from x = -5 to 5.
    Body* floor() { return add({{-5, -1}, {-5, 0}, {5, 0}, {5, -1}}, 0.0f); }
    // A dynamic body whose point 0 sits at (0, depth below 0), the rest above the floor.
    Body* dipper(float depth) { return add({{0, -depth}, {0, 1}, {1, 1}, {1, 0.5f}}, 1.0f); }

    World mWorld{10};
    Recorder mRecorder;
    std::vector<std::unique_ptr<Body>> mBodies;
};

} // namespace

TEST_F(CollisionTest, PointInAStaticFloorIsPushedOutAndStopped)
{
    mWorld.setMaterialPairData(0, 0, 0.3f, 0.0f);
    floor();
    Body* a = dipper(0.1f);
    a->mPointMasses[0].Velocity = Vector2(0.5f, -2.0f);
    mWorld.update(0.0f);

    ASSERT_EQ(mRecorder.contacts.size(), 1u);
    const Contact& c = mRecorder.contacts[0];
    EXPECT_EQ(c.a, a);
    EXPECT_EQ(c.pointA, 0);
    EXPECT_EQ(c.edgeA, 1);
    EXPECT_EQ(c.edgeB, 2);
    EXPECT_NEAR(c.hit.X, 0.0f, 1e-6f);
    EXPECT_NEAR(c.hit.Y, 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(c.normalVelocity, -2.0f);

    // Out by the depth and 0.001 more; no speed left into the floor, the
    // sliding speed cut by the friction.
    EXPECT_NEAR(a->mPointMasses[0].Position.Y, 0.001f, 1e-6f);
    EXPECT_NEAR(a->mPointMasses[0].Position.X, 0.0f, 1e-6f);
    EXPECT_NEAR(a->mPointMasses[0].Velocity.Y, 0.0f, 1e-6f);
    EXPECT_NEAR(a->mPointMasses[0].Velocity.X, 0.35f * kDamping, 1e-6f);
    EXPECT_EQ(mWorld.mPenetrationCount, 0);
}

TEST_F(CollisionTest, ElasticityBouncesTheNormalSpeed)
{
    mWorld.setMaterialPairData(0, 0, 0.0f, 0.5f);
    floor();
    Body* a = dipper(0.1f);
    a->mPointMasses[0].Velocity = Vector2(0, -2.0f);
    mWorld.update(0.0f);
    EXPECT_NEAR(a->mPointMasses[0].Velocity.Y, 1.0f * kDamping, 1e-6f);
}

TEST_F(CollisionTest, TooDeepIsCountedNotResolved)
{
    Body* f = floor();
    Body* a = dipper(0.4f);
    a->mPointMasses[0].Velocity = Vector2(0, -1.0f);
    mWorld.update(0.0f);
    ASSERT_EQ(mRecorder.contacts.size(), 1u);
    EXPECT_EQ(a->mPointMasses[0].Position, Vector2(0, -0.4f));
    EXPECT_NEAR(a->mPointMasses[0].Velocity.Y, -1.0f * kDamping, 1e-6f);
    EXPECT_EQ(a->mPenetrationCount, 1);
    EXPECT_EQ(f->mPenetrationCount, 1);
    EXPECT_EQ(mWorld.mPenetrationCount, 1);

    // Reset at the start of the next step for the moving body only.
    a->mPointMasses[0].Position = Vector2(0, 0.5f);
    mWorld.update(0.0f);
    EXPECT_EQ(a->mPenetrationCount, 0);
    EXPECT_EQ(f->mPenetrationCount, 1);
    EXPECT_EQ(mWorld.mPenetrationCount, 0);
}

TEST_F(CollisionTest, PointAndEdgeShareTheCorrectionByMass)
{
    mWorld.setMaterialPairData(0, 0, 0.0f, 0.0f);
    mWorld.mPenetrationThreshold = 0.31f;
    // An edge of two point masses of mass 1 (the top of b, edge 1), asleep so
    // that only a walks and the contact is met once.
    Body* b = add({{-2, -1}, {-2, 0}, {2, 0}, {2, -1}}, 1.0f);
    b->mIgnoreMe = true;
    Body* a = dipper(0.3f);
    a->mPointMasses[0].Velocity = Vector2(0, -3.0f);
    mWorld.update(0.0f);

    ASSERT_EQ(mRecorder.contacts.size(), 1u);
    EXPECT_FALSE(b->mIgnoreMe);
    // a = 1, bMass = 2, d = 0.5, depth 0.3: the point moves 0.2, each edge end 0.05.
    EXPECT_NEAR(a->mPointMasses[0].Position.Y, -0.1f, 1e-6f);
    EXPECT_NEAR(b->mPointMasses[1].Position.Y, -0.05f, 1e-6f);
    EXPECT_NEAR(b->mPointMasses[2].Position.Y, -0.05f, 1e-6f);
    // The impulse j = 3 / (1 + 1/2) = 2: the point gains 2, each edge end
    // loses 0.5 * 2 / 2 = 0.5 (the split does not keep momentum).
    EXPECT_NEAR(a->mPointMasses[0].Velocity.Y, -1.0f * kDamping, 1e-5f);
    EXPECT_NEAR(b->mPointMasses[1].Velocity.Y, -0.5f * kDamping, 1e-5f);
    EXPECT_NEAR(b->mPointMasses[2].Velocity.Y, -0.5f * kDamping, 1e-5f);
}

TEST_F(CollisionTest, TwoMovingBodiesMeetTwice)
{
    Body* b = add({{-2, -1}, {-2, 0}, {2, 0}, {2, -1}}, 1.0f);
    Body* a = dipper(0.1f);
    mRecorder.accept = false;
    mWorld.update(0.0f);
    // Each body's walk reaches the other: the contact is recorded (and
    // resolved) once per walk.
    ASSERT_EQ(mRecorder.contacts.size(), 2u);
    for (const Contact& c : mRecorder.contacts) {
        EXPECT_EQ(c.a, a);
        EXPECT_EQ(c.b, b);
        EXPECT_EQ(c.pointA, 0);
    }
}

TEST_F(CollisionTest, RejectedContactStillWakesBothBodies)
{
    Body* f = floor();
    f->mIgnoreMe = true;
    Body* a = dipper(0.1f);
    mRecorder.accept = false;
    mWorld.update(0.0f);
    ASSERT_EQ(mRecorder.contacts.size(), 1u);
    EXPECT_FALSE(f->mIgnoreMe);
    EXPECT_EQ(a->mPointMasses[0].Position, Vector2(0, -0.1f));
}

TEST_F(CollisionTest, SeparatingContactIsMovedButNotBounced)
{
    floor();
    Body* a = dipper(0.1f);
    a->mPointMasses[0].Velocity = Vector2(0.5f, 1.0f);
    mWorld.update(0.0f);
    EXPECT_NEAR(a->mPointMasses[0].Position.Y, 0.001f, 1e-6f);
    EXPECT_NEAR(a->mPointMasses[0].Velocity.X, 0.5f * kDamping, 1e-6f);
    EXPECT_NEAR(a->mPointMasses[0].Velocity.Y, 1.0f * kDamping, 1e-6f);
}

TEST_F(CollisionTest, MasslessPointOnAStaticEdgeStaysFinite)
{
    floor();
    Body* a = dipper(0.1f);
    a->setMassIndividual(0, 0.0f);
    a->mPointMasses[0].Velocity = Vector2(1, -1);
    mWorld.update(0.0f);
    ASSERT_EQ(mRecorder.contacts.size(), 1u);
    EXPECT_EQ(a->mPointMasses[0].Position, Vector2(0, -0.1f));
    EXPECT_TRUE(std::isfinite(a->mPointMasses[0].Velocity.X) && std::isfinite(a->mPointMasses[0].Velocity.Y));
}

TEST_F(CollisionTest, PairsThatDoNotCollidePassThrough)
{
    floor();
    Body* a = dipper(0.1f);
    mWorld.addMaterial();
    a->mMaterial = 1;
    mWorld.setMaterialPairFilterCallback(1, 0, &Recorder::callback, &mRecorder);
    mWorld.setMaterialPairCollide(0, 1, false);
    mWorld.update(0.0f);
    EXPECT_TRUE(mRecorder.contacts.empty());
    EXPECT_EQ(a->mPointMasses[0].Position, Vector2(0, -0.1f));

    mWorld.setMaterialPairCollide(0, 1, true);
    mWorld.update(0.0f);
    EXPECT_EQ(mRecorder.contacts.size(), 1u);
}

TEST_F(CollisionTest, BodiesInDifferentBandsPassThrough)
{
    Body* f = floor();
    Body* a = dipper(0.1f);
    // A floor whose bands were never set meets nothing.
    f->mBitMaskY = 0;
    mWorld.update(0.0f);
    EXPECT_TRUE(mRecorder.contacts.empty());
    EXPECT_EQ(a->mPointMasses[0].Position, Vector2(0, -0.1f));
}

TEST_F(CollisionTest, ContactWithoutAFacingEdgeIsDropped)
{
    // A square whose top-left corner is not a number: only its right and
    // bottom edges remain, and both face the same way as the corner of the
    // other body that lies inside it.
    Body* b = add({{-1, -1}, {-1, 1}, {1, 1}, {1, -1}}, 0.0f);
    b->mPointMasses[1].Position = Vector2(std::numeric_limits<float>::quiet_NaN(), 1.0f);
    b->updateAABB(0.0f, true);
    b->updateEdgeInfo(true);
    b->updateBoundaryValues(true);
    mWorld.updateBodyBitmask(b);
    // A big square whose bottom-right corner (0.5, -0.5) lies in b, its normal pointing down and right.
    Body* a = add({{-2, -0.5f}, {-2, 2}, {0.5f, 2}, {0.5f, -0.5f}}, 1.0f);
    ASSERT_TRUE(b->contains(a->mPointMasses[3].Position));

    mWorld.update(0.005f);
    EXPECT_TRUE(mRecorder.contacts.empty());
    EXPECT_EQ(a->mPointMasses[3].Position, Vector2(0.5f, -0.5f));
    // Reported, and still a member of the step.
    EXPECT_EQ(mWorld.getNonFiniteBodyCount(), 1);
    EXPECT_EQ(mWorld.mBodies.size(), 2u);
}

// The narrow phase takes the points of A that lie in B's box from A's outline
// copy, four at a time, when the copy is current, and from the points
// themselves otherwise. Both must find the points a plain box-and-outline
// test finds, in point order and with the same records: for bodies of up to
// 130 points (past one 64-bit mask), points on the box's very edge, and
// points that are not numbers.
TEST_F(CollisionTest, PointsInTheOtherBodysBoxAreFoundAlikeFromTheCopyOrThePoints)
{
    std::mt19937 rng(9090);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    Body* b = add({{-1.3f, -0.9f}, {-1.1f, 1.2f}, {0.2f, 0.7f}, {1.4f, 1.1f}, {1.0f, -1.2f}, {0.1f, -0.4f}}, 1.0f);
    const Orvane::AABB box = b->mAABB;
    int found = 0;
    for (int n : {3, 4, 7, 63, 64, 65, 127, 130}) {
        std::vector<Vector2> outline;
        for (int i = 0; i < n; ++i) {
            const float angle = -6.2831853f * static_cast<float>(i) / static_cast<float>(n);
            const float r = 0.3f + 1.6f * unit(rng);
            outline.push_back(Vector2(r * std::cos(angle), r * std::sin(angle)));
        }
        Body* a = add(outline, 1.0f);
        // Points exactly on the box's sides, and one that is not a number.
        a->mPointMasses[0].Position.X = box.Min.X;
        a->mPointMasses[n / 2].Position.Y = box.Max.Y;
        const int notANumber = n / 3 + 1;
        a->mPointMasses[notANumber].Position.X = std::numeric_limits<float>::quiet_NaN();
        a->updateEdgeInfo(true);

        // The neighbours of that point have no normal, so no edge faces them.
        std::vector<int> expected;
        for (int i = 0; i < n; ++i) {
            const Vector2& p = a->mPointMasses[i].Position;
            const bool besideNaN = (i + 1) % n == notANumber || (notANumber + 1) % n == i;
            if (box.contains(p) && b->contains(p) && !besideNaN) expected.push_back(i);
        }

        std::vector<World::BodyCollisionInfo> fromCopy;
        ASSERT_TRUE(a->mOutlineCurrent);
        mWorld.bodyCollide(a, b, fromCopy);
        std::vector<World::BodyCollisionInfo> fromPoints;
        a->mOutlineCurrent = false;
        mWorld.bodyCollide(a, b, fromPoints);

        std::vector<int> seen;
        for (const World::BodyCollisionInfo& info : fromPoints) seen.push_back(info.bodyApm);
        EXPECT_EQ(seen, expected) << n << " points";
        ASSERT_EQ(fromCopy.size(), fromPoints.size()) << n << " points";
        for (std::size_t k = 0; k < fromCopy.size(); ++k) {
            const World::BodyCollisionInfo& c = fromCopy[k];
            const World::BodyCollisionInfo& p = fromPoints[k];
            EXPECT_EQ(c.bodyApm, p.bodyApm);
            EXPECT_EQ(c.bodyBpmA, p.bodyBpmA);
            EXPECT_EQ(c.bodyBpmB, p.bodyBpmB);
            EXPECT_EQ(c.hitPt, p.hitPt);
            EXPECT_EQ(c.normal, p.normal);
            EXPECT_EQ(c.edgeD, p.edgeD);
            EXPECT_EQ(c.penetration, p.penetration);
        }
        found += static_cast<int>(expected.size());
    }
    EXPECT_GT(found, 40);
}

} // namespace CollisionTests
