// The sweep list and the broad phase against brute force, over seeded random
// sequences of adds, removals, moves and steps.
#include <algorithm>
#include <cmath>
#include <memory>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "QuivoPhysics/Body.h"
#include "QuivoPhysics/World.h"

namespace BroadPhaseTests {

using Orvane::Vector2;
using QuivoPhysics::Body;
using QuivoPhysics::ClosedShape;
using QuivoPhysics::World;

namespace {

typedef Body::BodyBoundary Node;
typedef std::tuple<const Body*, int, const Body*> ContactKey;   // point of the first body inside the second
typedef std::map<ContactKey, int> ContactCounts;                // how many times each contact was reported

// Every contact the step finds, dropped before it is resolved, so that the
// bodies after the step are exactly the bodies the step tested.
bool recordContact(void* out, Body* a, int pointA, Body* b, int, int, Vector2, float)
{
    // A contact not seen before starts at 0 in the map, so its first report makes 1 and a report
    // from the other body's walk makes 2.
    ++(*static_cast<ContactCounts*>(out))[ContactKey(a, pointA, b)];
    return false;
}

// Checks the sweep list from its head; returns a description of the first fault.
std::string sweepListFault(const World& world)
{
    const Node* head = world.getBoundaryHead();
    // An empty string means the list is sound. A world without bodies must have no head at all,
    // not a lone marker.
    if (world.mBodies.empty()) return head == nullptr ? "" : "head without bodies";
    if (head == nullptr) return "no head";
    if (head->prev != nullptr) return "head has a predecessor";

    std::vector<const Node*> seen;
    // Number of bodies started but not yet ended. Bodies may interleave: start A, start B, end A,
    // end B counts 1, 2, 1, 0 and forms one group.
    int depth = 0;
    bool groupJustClosed = false;
    for (const Node* node = head; node != nullptr; node = node->next) {
        if (node->next != nullptr && node->next->prev != node) return "broken back link";
        // Ends the walk if the next links form a loop. Each body has two nodes, so for 12 bodies
        // the limit of 56 leaves 32 for markers and slack.
        if (seen.size() > 4 * world.mBodies.size() + 8) return "list too long or cyclic";
        seen.push_back(node);
        if (node->type == Node::Marker) {
            if (node->body != nullptr) return "marker with a body";
            if (depth != 0) return "marker inside a group";
            groupJustClosed = false;
            continue;
        }
        if (groupJustClosed) return "group not followed by a marker";
        if (node->body == nullptr) return "body node without a body";
        // Compares the pointer before anything is read through it, so a node left behind by a
        // destroyed body is reported and not followed.
        if (std::find(world.mBodies.begin(), world.mBodies.end(), node->body) == world.mBodies.end()) {
            return "node of a body that left";
        }
        const Node* own = node->type == Node::Begin ? &node->body->mBoundaryStart : &node->body->mBoundaryEnd;
        if (own != node) return "node is not its body's own";
        depth += node->type == Node::Begin ? 1 : -1;
        if (depth < 0) return "end before start";
        // Back at depth 0 the group is complete: the next node must be a marker, unless the list
        // ends here.
        groupJustClosed = depth == 0;
    }
    if (depth != 0) return "open group at the end";
    // The walk shows that the listed nodes are valid; this shows that none is absent and that each
    // body starts before it ends, which the shared depth count cannot tell when bodies overlap.
    for (const Body* body : world.mBodies) {
        const auto start = std::find(seen.begin(), seen.end(), &body->mBoundaryStart);
        const auto end = std::find(seen.begin(), seen.end(), &body->mBoundaryEnd);
        if (start == seen.end() || end == seen.end()) return "body missing from the list";
        if (end < start) return "end listed before start";
    }
    return "";
}

// What a complete broad phase must find: every point of one body inside
// another, for every pair that has a walking body, shares a band, may
// collide and whose boxes meet; twice when both bodies walk, since each
// walk meets the other body.
ContactCounts bruteForceContacts(const World& world, const std::vector<bool>& walking)
{
    // Entries of walking must match world.mBodies index for index. Boxes and points are read as
    // they stand now, so this has to run after the step and before anything else moves.
    ContactCounts out;
    const std::vector<Body*>& bodies = world.mBodies;
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        for (std::size_t j = i + 1; j < bodies.size(); ++j) {
            const Body* a = bodies[i];
            const Body* b = bodies[j];
            if (!walking[i] && !walking[j]) continue;
            if ((a->mBitMaskY & b->mBitMaskY) == 0) continue;
            if (!world.getMaterialPair(a->mMaterial, b->mMaterial)->Collide) continue;
            if (!a->mAABB.intersects(b->mAABB)) continue;
            for (const auto& pair : {std::make_pair(a, b), std::make_pair(b, a)}) {
                for (int k = 0; k < pair.first->mPointMassCount; ++k) {
                    const Vector2& p = pair.first->mPointMasses[k].Position;
                    if (pair.second->mAABB.contains(p) && pair.second->contains(p)) {
                        // The key belongs to one pair in one direction, so the count is assigned,
                        // not added: 2 for two walking bodies, 1 when one of them is static or
                        // ignored.
                        out[ContactKey(pair.first, k, pair.second)] = walking[i] && walking[j] ? 2 : 1;
                    }
                }
            }
        }
    }
    return out;
}

// Drives a World with random bodies and compares each step with the brute force. Bodies taken out
// of the world stay owned here, so they can be put back later. The world is given the address of
// mFound, so an object of this class must stay where it was built.
class RandomWorld {
public:
    explicit RandomWorld(unsigned seed) : mRng(seed), mWorld(64)
    {
        mWorld.setWorldLimits(Vector2(-12, -12), Vector2(12, 12));
        mWorld.addMaterial();
        mWorld.setMaterialPairCollide(1, 1, false);
        for (int a = 0; a < 2; ++a) {
            for (int b = 0; b < 2; ++b) mWorld.setMaterialPairFilterCallback(a, b, &recordContact, &mFound);
        }
    }

    float uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(mRng); }
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(mRng); }

    void addBody()
    {
        const int n = 3 + below(8);
        std::vector<Vector2> outline;
        const float size = uniform(0.5f, 2.0f);
        // Each point keeps to its own slot of the turn. With n = 4 a slot is 90 degrees and the
        // random part at most 63, so the angles keep falling and never change order.
        for (int i = 0; i < n; ++i) {
            // Clockwise star-shaped outline.
            const float a = -6.2831853f * (static_cast<float>(i) + uniform(0.0f, 0.7f)) / static_cast<float>(n);
            const float r = size * uniform(0.5f, 1.0f);
            outline.push_back(Vector2(r * std::cos(a), r * std::sin(a)));
        }
        const bool isStatic = below(5) == 0;
        Body* body = new Body(&mWorld, ClosedShape(outline), isStatic ? 0.0f : 1.0f,
                              Vector2(uniform(-10, 10), uniform(-10, 10)), uniform(0, 6.28f), Vector2::One, false);
        body->mMaterial = below(4) == 0 ? 1 : 0;
        if (!isStatic) {
            body->setVelocity(Vector2(uniform(-4, 4), uniform(-4, 4)));
            body->mIgnoreMe = below(6) == 0;
        }
        mBodies.emplace_back(body);
    }

    void removeOrReturn()
    {
        Body* body = mBodies[below(static_cast<int>(mBodies.size()))].get();
        if (body->mWorld == nullptr) return;
        // mBodies also holds the bodies that are out of the world, so the world's own list decides
        // between removing and returning.
        const bool registered = std::find(mWorld.mBodies.begin(), mWorld.mBodies.end(), body) != mWorld.mBodies.end();
        if (registered) mWorld.removeBody(body);
        else mWorld.addBody(body);
    }

    void nudge()
    {
        if (mWorld.mBodies.empty()) return;
        Body* body = mWorld.mBodies[below(static_cast<int>(mWorld.mBodies.size()))];
        if (body->mIsStatic) return;
        // Small moves only: the sweep list is sorted by an insertion sort that
        // expects bodies to move little between steps.
        body->setPositionAngle(body->mDerivedPosition + Vector2(uniform(-0.1f, 0.1f), uniform(-0.1f, 0.1f)),
                               body->mDerivedAngle, Vector2::One);
        if (below(2) == 0) body->setVelocity(Vector2(uniform(-4, 4), uniform(-4, 4)));
    }

    // One step; returns false (with a message) when the broad phase missed or invented a contact.
    ::testing::AssertionResult step()
    {
        std::vector<bool> walking;
        // Taken before update, because a contact wakes an ignored body even when the callback
        // refuses it, and the flags would then no longer tell who walked.
        for (const Body* body : mWorld.mBodies) walking.push_back(!body->mIsStatic && !body->mIgnoreMe);
        mFound.clear();
        mWorld.update(0.005f);
        const ContactCounts expected = bruteForceContacts(mWorld, walking);
        if (expected == mFound) return ::testing::AssertionSuccess();
        std::size_t missed = 0;
        std::size_t miscounted = 0;
        // Only expected contacts are looped over, so an invented one shows just in the total: 3
        // expected, none missed, 4 found.
        for (const auto& entry : expected) {
            const auto found = mFound.find(entry.first);
            if (found == mFound.end()) ++missed;
            else if (found->second != entry.second) ++miscounted;
        }
        return ::testing::AssertionFailure() << missed << " of " << expected.size() << " contacts missed, "
                                             << miscounted << " reported the wrong number of times, "
                                             << mFound.size() << " found";
    }

    // Keeps every body inside the limits by turning it back towards the middle.
    void keepInside()
    {
        for (Body* body : mWorld.mBodies) {
            const Vector2 c = body->mDerivedPosition;
            // The new velocity points at the origin and grows with distance: a centre at (10, 2)
            // gets (-3, -0.6).
            if (std::fabs(c.X) > 9.0f || std::fabs(c.Y) > 9.0f) body->setVelocity(c * -0.3f);
        }
    }

    World& world() { return mWorld; }

private:
    std::mt19937 mRng;
    World mWorld;
    ContactCounts mFound;
    // Declared after mWorld, so the bodies are destroyed first, while the world they point to
    // still exists.
    std::vector<std::unique_ptr<Body>> mBodies;
};

} // namespace

TEST(BroadPhase, FindsEveryContactAndKeepsTheSweepListSound)
{
    int stepsWithContacts = 0;
    for (unsigned seed = 1; seed <= 6; ++seed) {
        RandomWorld random(seed);
        for (int i = 0; i < 12; ++i) random.addBody();
        for (int op = 0; op < 400; ++op) {
            // Of the 20 values, 15 take a step, 3 nudge, 1 adds and 1 removes or returns. With 40
            // bodies registered, a 0 falls through to nudge.
            const int choice = random.below(20);
            if (choice == 0 && random.world().mBodies.size() < 40) random.addBody();
            else if (choice == 1) random.removeOrReturn();
            else if (choice < 5) random.nudge();
            // Checked before the step too, so that a fault from an add, a removal or a move is not
            // blamed on the step.
            ASSERT_EQ(sweepListFault(random.world()), "") << "seed " << seed << " op " << op;
            if (choice >= 5) {
                ASSERT_TRUE(random.step()) << "seed " << seed << " op " << op;
                ASSERT_EQ(sweepListFault(random.world()), "") << "seed " << seed << " op " << op;
                random.keepInside();
                stepsWithContacts += 1;
            }
        }
    }
    EXPECT_GT(stepsWithContacts, 1000);
}

TEST(BroadPhase, RemovingEveryBodyAndStartingAgainWorks)
{
    RandomWorld random(99);
    for (int i = 0; i < 10; ++i) random.addBody();
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(random.step());
    // A copy, because removeBody changes the list that would otherwise be walked. The bodies stay
    // owned by random, so the same objects can be added again.
    std::vector<Body*> all = random.world().mBodies;
    for (Body* body : all) {
        random.world().removeBody(body);
        ASSERT_EQ(sweepListFault(random.world()), "");
    }
    EXPECT_EQ(random.world().getBoundaryHead(), nullptr);
    for (Body* body : all) {
        random.world().addBody(body);
        ASSERT_EQ(sweepListFault(random.world()), "");
    }
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(random.step());
}

} // namespace BroadPhaseTests
