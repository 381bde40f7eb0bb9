#include "QuivoPhysics/World.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Orvane/IO/Log.h"
#include "Orvane/Math/VectorTools.h"
#include "QuivoPhysics/ArcCosine.h"
#include "QuivoPhysics/ExternalSpring.h"

using Orvane::AABB;
using Orvane::Vector2;
using Orvane::VectorTools;

namespace QuivoPhysics {

void World::BodyCollisionInfo::Clear()
{
    bodyA = nullptr;
    bodyB = nullptr;
    bodyApm = -1;
    bodyBpmA = -1;
    bodyBpmB = -1;
    hitPt = Vector2::Zero;
    edgeD = 0.0f;
    normal = Vector2::Zero;
    penetration = 0.0f;
}

World::World(int bodyCapacity)
{
    const std::size_t capacity = static_cast<std::size_t>(std::max(bodyCapacity, 0));
    mBodies.reserve(capacity);
    // The broad phase's own lists, sized so that a world within its capacity
    // never grows them during a step: two nodes per body and at most one
    // marker after each, and three meetings of two walking bodies per body.
    mSweepNodes.reserve(3 * capacity);
    mSweepEnds.reserve(2 * capacity);
    mPairContacts.reserve(3 * capacity);
    // Ropes and balloons tie themselves on during play.
    mExternalSprings.reserve(capacity);
    mDefaultMaterialPair.Collide = true;
    mDefaultMaterialPair.Elasticity = 0.8f;
    mDefaultMaterialPair.Friction = 0.3f;
    mDefaultMaterialPair.Callback = &World::_defaultStaticCollisionCallback;
    mDefaultMaterialPair.CallbackUserData = nullptr;
    mMaterialPairs.assign(1, mDefaultMaterialPair);
    setWorldLimits(Vector2(-20.0f, -20.0f), Vector2(20.0f, 20.0f));
}

World::~World()
{
    killing();
    // Bodies and springs still registered must not call back into a dead world.
    for (Body* body : mBodies) body->mWorld = nullptr;
    for (ExternalSpring* spring : mExternalSprings) spring->mWorld = nullptr;
}

bool World::_defaultStaticCollisionCallback(void*, Body*, int, Body*, int, int, Vector2, float)
{
    return true;
}

int World::addMaterial()
{
    const int n = mMaterialCount;
    const std::vector<MaterialPair> old = mMaterialPairs;
    mMaterialCount = n + 1;
    mMaterialPairs.assign(static_cast<std::size_t>(mMaterialCount * mMaterialCount), mDefaultMaterialPair);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) mMaterialPairs[i * mMaterialCount + j] = old[i * n + j];
    }
    return n;
}

void World::setMaterialPairCollide(int a, int b, bool collide)
{
    if (a < 0 || b < 0 || a >= mMaterialCount || b >= mMaterialCount) return;
    mMaterialPairs[a * mMaterialCount + b].Collide = collide;
    mMaterialPairs[b * mMaterialCount + a].Collide = collide;
}

void World::setMaterialPairData(int a, int b, float friction, float elasticity)
{
    if (a < 0 || b < 0 || a >= mMaterialCount || b >= mMaterialCount) return;
    for (MaterialPair* pair : {&mMaterialPairs[a * mMaterialCount + b], &mMaterialPairs[b * mMaterialCount + a]}) {
        pair->Friction = friction;
        pair->Elasticity = elasticity;
    }
}

void World::setMaterialPairFilterCallback(int a, int b, CollisionCallback callback, void* userData)
{
    if (a < 0 || b < 0 || a >= mMaterialCount || b >= mMaterialCount) return;
    for (MaterialPair* pair : {&mMaterialPairs[a * mMaterialCount + b], &mMaterialPairs[b * mMaterialCount + a]}) {
        pair->Callback = callback;
        pair->CallbackUserData = userData;
    }
}

const MaterialPair* World::getMaterialPair(int a, int b) const
{
    if (a < 0 || b < 0 || a >= mMaterialCount || b >= mMaterialCount) return nullptr;
    return &mMaterialPairs[a * mMaterialCount + b];
}

void World::setWorldLimits(const Vector2& min, const Vector2& max)
{
    mWorldLimits = AABB(min, max);
    mWorldSize = max - min;
    mWorldGridStep = mWorldSize / static_cast<float>(kBandCount);
    for (Body* body : mBodies) updateBodyBitmask(body);
}

void World::updateBodyBitmask(Body* body) const
{
    // Clamped while still a float: a box far outside the limits, a NaN or a
    // world of no height must not reach the int conversion out of range.
    // Once negatives and NaN are out, truncation rounds down like floor, and
    // below 31 the two agree; this runs for every moving body every step.
    const auto band = [this](float y) {
        const float step = mWorldGridStep.Y;
        if (step == 0.0f) return 0;
        const float f = (y - mWorldLimits.Min.Y) / step;
        if (!(f >= 0.0f)) return 0;
        if (f >= static_cast<float>(kBandCount - 1)) return kBandCount - 1;
        return static_cast<int>(f);
    };
    const int low = band(body->mAABB.Min.Y);
    const int high = band(body->mAABB.Max.Y);
    // Bits low to high: all bits from low up, less those above high (two
    // to the 32 wraps to 0 for a high of 31). An inverted box has none.
    body->mBitMaskY = low <= high ? (2u << high) - (1u << low) : 0u;
}

bool World::_isRegistered(const Body* body) const
{
    return std::find(mBodies.begin(), mBodies.end(), body) != mBodies.end();
}

void World::addBody(Body* body)
{
    if (body == nullptr || _isRegistered(body)) return;
    BodyBoundary* start = &body->mBoundaryStart;
    BodyBoundary* end = &body->mBoundaryEnd;
    if (mBoundaryHead == nullptr) {
        start->prev = nullptr;
        start->next = nullptr;
        mBoundaryHead = start;
    }
    mBodies.push_back(body);
    if (mBodies.size() > 1) _linkAfter(start, &mBodies.front()->mBoundaryStart);
    _linkAfter(end, start);
    // A static body is never refreshed by the step, so it gets its bands here.
    updateBodyBitmask(body);
    sortBodyBoundaries();
    _reserveStepStorage();
}

namespace {

// Capacity for at least need, grown at least twofold, so that a world
// filled one body at a time reserves a logarithmic number of times.
template <typename T>
void reserveAtLeast(std::vector<T>& v, std::size_t need)
{
    if (v.capacity() < need) v.reserve(std::max(need, 2 * v.capacity()));
}

} // namespace

void World::_reserveStepStorage()
{
    // The step then allocates nothing from its first call on: a level
    // reserves while it loads, not while it is played.
    const std::size_t bodies = mBodies.size();
    std::size_t points = 0;
    for (const Body* body : mBodies) points += static_cast<std::size_t>(std::max(body->mPointMassCount, 0));

    // Two nodes per body and at most one marker after each. Bodies that do
    // not pass through each other touch few neighbours: three meetings a
    // body (the most a flat packing of outlines has) before the list grows,
    // logged, in the step that first needs more.
    reserveAtLeast(mSweepNodes, 3 * bodies);
    reserveAtLeast(mSweepEnds, 2 * bodies);
    reserveAtLeast(mPairContacts, 3 * bodies);
    while (mMarkerStore.size() < bodies + 1) {
        mMarkerStore.push_back(std::make_unique<BodyBoundary>());
        mFreeMarkers.push_back(mMarkerStore.back().get());
    }
    reserveAtLeast(mFreeMarkers, mMarkerStore.size());

    // Every point that may derive a frame, and room for each point to touch
    // two bodies, each meeting recorded twice; a pile deeper than that grows
    // the list once, in the step that first needs it.
    if (points > mAheadArcs.size()) _growAheadArcs(std::max(points, 2 * mAheadArcs.size()));
    reserveAtLeast(mCollisionList, 2 * points);
}

void World::_logContactGrowth() const
{
    // Every contact is still resolved; the log says the load reserved too little.
    Orvane::Log::info("Physics: a step grew the contact lists to " + std::to_string(mCollisionList.capacity()) +
                      " contacts and " + std::to_string(mPairContacts.capacity()) + " meetings (" +
                      std::to_string(mBodies.size()) + " bodies)");
}

void World::_growAheadArcs(std::size_t size)
{
    mAheadArcs.resize(size);
    mAheadTurns.reset(new bool[size]);
}

void World::removeBody(Body* body)
{
    const auto it = std::find(mBodies.begin(), mBodies.end(), body);
    if (it == mBodies.end()) return;
    mBodies.erase(it);
    _unlink(&body->mBoundaryStart);
    _unlink(&body->mBoundaryEnd);
    if (mBodies.empty()) {
        // Start afresh: a marker left alone would keep the next body out of the list.
        killing();
        mBoundaryHead = nullptr;
        return;
    }
    sortBodyBoundaries();
}

void World::addExternalSpring(ExternalSpring* spring)
{
    if (spring == nullptr) return;
    if (std::find(mExternalSprings.begin(), mExternalSprings.end(), spring) != mExternalSprings.end()) return;
    mExternalSprings.push_back(spring);
}

void World::removeExternalSpring(ExternalSpring* spring)
{
    const auto it = std::find(mExternalSprings.begin(), mExternalSprings.end(), spring);
    if (it != mExternalSprings.end()) mExternalSprings.erase(it);
}

Body* World::getBodyContaining(const Vector2& point, bool searchBackwards) const
{
    if (searchBackwards) {
        for (auto it = mBodies.rbegin(); it != mBodies.rend(); ++it) {
            if ((*it)->contains(point)) return *it;
        }
    } else {
        for (Body* body : mBodies) {
            if (body->contains(point)) return body;
        }
    }
    return nullptr;
}

// ---- the sweep list ----

void World::_unlink(BodyBoundary* node)
{
    mSweepListChanged = true;
    if (node == mBoundaryHead) mBoundaryHead = node->prev != nullptr ? node->prev : node->next;
    if (node->prev != nullptr) node->prev->next = node->next;
    if (node->next != nullptr) node->next->prev = node->prev;
    node->prev = nullptr;
    node->next = nullptr;
}

void World::_linkAfter(BodyBoundary* node, BodyBoundary* after)
{
    mSweepListChanged = true;
    node->prev = after;
    node->next = after->next;
    if (after->next != nullptr) after->next->prev = node;
    after->next = node;
}

void World::_linkBefore(BodyBoundary* node, BodyBoundary* before)
{
    mSweepListChanged = true;
    node->next = before;
    node->prev = before->prev;
    if (before->prev != nullptr) before->prev->next = node;
    before->prev = node;
}

World::BodyBoundary* World::_newMarker(float value)
{
    if (mFreeMarkers.empty()) {
        mMarkerStore.push_back(std::make_unique<BodyBoundary>());
        // Room for every marker ever made, so that releasing one never allocates.
        mFreeMarkers.reserve(mMarkerStore.size());
        mFreeMarkers.push_back(mMarkerStore.back().get());
    }
    BodyBoundary* marker = mFreeMarkers.back();
    mFreeMarkers.pop_back();
    marker->value = value;
    marker->type = BodyBoundary::Marker;
    marker->body = nullptr;
    marker->prev = nullptr;
    marker->next = nullptr;
    return marker;
}

void World::_releaseMarker(BodyBoundary* marker)
{
    mFreeMarkers.push_back(marker);
}

void World::killing()
{
    BodyBoundary* node = mBoundaryHead;
    while (node != nullptr) {
        BodyBoundary* next = node->next;
        if (node->type == BodyBoundary::Marker) {
            _unlink(node);
            _releaseMarker(node);
        }
        node = next;
    }
}

void World::_checkAndMoveBoundary(BodyBoundary* node)
{
    BodyBoundary* prev = node->prev;
    if (prev != nullptr && prev->value > node->value) {
        BodyBoundary* before = prev;
        while (before->prev != nullptr && before->prev->value > node->value) before = before->prev;
        _unlink(node);
        _linkBefore(node, before);
        return;
    }
    BodyBoundary* next = node->next;
    if (next != nullptr && next->value < node->value) {
        BodyBoundary* after = next;
        while (after->next != nullptr && after->next->value < node->value) after = after->next;
        _unlink(node);
        _linkAfter(node, after);
    }
}

void World::sortBodyBoundaries()
{
    // Bodies move little in one step: an insertion sort over an almost sorted
    // list. A list that the last marker walk left as it is, with no two
    // neighbours out of order, would see no node move; its head is first.
    if (mSweepListChanged || !_sweepListInOrder()) {
        for (std::size_t i = 0; i < mBodies.size(); ++i) {
            _checkAndMoveBoundary(&mBodies[i]->mBoundaryStart);
            _checkAndMoveBoundary(&mBodies[i]->mBoundaryEnd);
        }
        if (!mBodies.empty() && mBoundaryHead != nullptr) {
            while (mBoundaryHead->prev != nullptr) mBoundaryHead = mBoundaryHead->prev;
        }
    }

    // Nothing moved, added or removed since the last walk below, which would
    // therefore change nothing: only the start values of the flat copy are new.
    if (!mSweepListChanged) {
        for (SweepEnd& entry : mSweepEnds) {
            if (entry.body != nullptr) entry.startValue = entry.body->mBoundaryStart.value;
        }
        _finishSweepEnds();
        return;
    }

    // One marker after every group of bodies whose X ranges chain together,
    // none inside a group: the broad phase stops its walk at a marker. The
    // same walk makes the flat copies of the list and of its end nodes and
    // the markers kept.
    mSweepNodes.clear();
    mSweepEnds.clear();
    int depth = 0;
    BodyBoundary* node = mBoundaryHead;
    while (node != nullptr) {
        if (node->type == BodyBoundary::Marker) {
            BodyBoundary* next = node->next;
            if (depth != 0) {
                _unlink(node);
                _releaseMarker(node);
            } else {
                _copySweepMarker(node);
            }
            node = next;
            continue;
        }
        mSweepNodes.push_back(node);
        if (node->type == BodyBoundary::End) _copySweepEnd(node);
        depth += node->type == BodyBoundary::Begin ? 1 : -1;
        if (depth != 0) {
            node = node->next;
            continue;
        }
        BodyBoundary* next = node->next;
        if (next == nullptr) break;
        if (next->type == BodyBoundary::Marker) {
            _copySweepMarker(next);
            node = next->next;
            continue;
        }
        BodyBoundary* marker = _newMarker(node->value + 0.000001f);
        _linkAfter(marker, node);
        _copySweepMarker(marker);
        node = marker->next;
    }
    _finishSweepEnds();
    mSweepListChanged = false;
}

// ---- the step ----

void World::update(float elapsed)
{
    mPenetrationCount = 0;
    _deriveFramesAhead();
    for (std::size_t i = 0; i < mBodies.size(); ++i) {
        Body* body = mBodies[i];
        // Called for every body: one that does not derive its frame (a hook
        // may have set another body aside since) drops the frame held for it.
        body->derivePositionAndAngle(elapsed);
        if (body->mIsStatic || body->mIgnoreMe) continue;
        body->accumulateExternalForces();
        body->accumulateInternalForces();
        body->mPenetrationCount = 0;
    }

    for (ExternalSpring* spring : mExternalSprings) {
        Body* a = spring->mBodyA;
        Body* b = spring->mBodyB;
        if (a == nullptr || b == nullptr ||
            static_cast<unsigned>(spring->mPointMassA) >= static_cast<unsigned>(a->mPointMassCount) ||
            static_cast<unsigned>(spring->mPointMassB) >= static_cast<unsigned>(b->mPointMassCount)) {
            continue;
        }
        PointMass& pa = a->mPointMasses[spring->mPointMassA];
        PointMass& pb = b->mPointMasses[spring->mPointMassB];
        const Vector2 force =
            spring->mAllowSlack
                ? VectorTools::calculateSpringForceAllowSlack(pa.Position, pa.Velocity, pb.Position, pb.Velocity,
                                                              spring->mSpringD, spring->mSpringK, spring->mDamping)
                : VectorTools::calculateSpringForce(pa.Position, pa.Velocity, pb.Position, pb.Velocity,
                                                    spring->mSpringD, spring->mSpringK, spring->mDamping);
        pa.Force += force;
        pb.Force -= force;
    }

    // Each body is moved and refreshed in one visit, while its point masses
    // are still in the cache; a refresh reads no other body. One that the
    // move made infinite or not a number goes back to its last whole pose
    // before any contact could carry its values into another body.
    for (Body* body : mBodies) {
        body->mPutBack = false;
        if (body->mIsStatic || body->mIgnoreMe) continue;
        if (!body->integrateAndRefresh(elapsed)) body->putBackWhole();
        updateBodyBitmask(body);
        body->updateBoundaryValues(false);
    }

    sortBodyBoundaries();

    // Broad phase: static and ignored bodies do not walk.
    mPairContacts.clear();
    for (Body* body : mBodies) body->mNewestMeeting = -1;
    const std::size_t contactRoom = mCollisionList.capacity();
    const std::size_t meetingRoom = mPairContacts.capacity();
    for (Body* a : mBodies) {
        if (!a->mIsStatic && !a->mIgnoreMe) _walkBroadPhase(a);
    }
    if (mCollisionList.capacity() != contactRoom || mPairContacts.capacity() != meetingRoom) _logContactGrowth();

    _handleCollisions();

    // A body left not finite here (by a contact, or set so from outside)
    // goes back too; one that cannot move is only counted.
    mNonFiniteBodyCount = 0;
    for (Body* body : mBodies) {
        if (body->dampenVelocityAndCheckPositions()) {
            if (!body->mPutBack && !body->mIsStatic && !body->mIgnoreMe) body->noteWholePose();
        } else if (!body->mIsStatic && !body->mIgnoreMe) {
            body->putBackWhole();
            updateBodyBitmask(body);
        } else {
            ++mNonFiniteBodyCount;
        }
        if (body->mPutBack) ++mNonFiniteBodyCount;
    }
}

void World::_deriveFramesAhead()
{
    // Each body's frame depends on its own point masses alone, which the
    // force hooks do not move; the forces of one body may read the frame of
    // another, so the frames are still set in the force loop, in order.
    std::size_t total = 0;
    for (const Body* body : mBodies) {
        if (body->derivesFrame()) total += static_cast<std::size_t>(body->mPointMassCount);
    }
    // A body whose shape grew after it was registered.
    if (total > mAheadArcs.size()) _growAheadArcs(total);
    std::size_t at = 0;
    for (Body* body : mBodies) {
        if (!body->derivesFrame()) continue;
        body->directionCosinesAhead(mAheadArcs.data() + at, mAheadTurns.get() + at);
        at += static_cast<std::size_t>(body->mPointMassCount);
    }
    ArcCosine::ofMany(mAheadArcs.data(), mAheadArcs.data(), static_cast<int>(total));
    at = 0;
    for (Body* body : mBodies) {
        if (!body->derivesFrame()) continue;
        body->holdDerivedFrame(mAheadArcs.data() + at, mAheadTurns.get() + at);
        at += static_cast<std::size_t>(body->mPointMassCount);
    }
}

void World::_copySweepEnd(BodyBoundary* node)
{
    node->slot = static_cast<int>(mSweepEnds.size());
    SweepEnd entry;
    entry.body = node->body;
    entry.startValue = node->body->mBoundaryStart.value;
    mSweepEnds.push_back(entry);
}

void World::_copySweepMarker(BodyBoundary* marker)
{
    mSweepNodes.push_back(marker);
    SweepEnd entry;
    entry.startValue = std::numeric_limits<float>::quiet_NaN();
    mSweepEnds.push_back(entry);
}

bool World::_sweepListInOrder() const
{
    // Only a body's node is ever moved, so two markers side by side do not count.
    for (std::size_t k = 1; k < mSweepNodes.size(); ++k) {
        const BodyBoundary* before = mSweepNodes[k - 1];
        const BodyBoundary* after = mSweepNodes[k];
        if (before->type == BodyBoundary::Marker && after->type == BodyBoundary::Marker) continue;
        if (before->value > after->value) return false;
    }
    return true;
}

void World::_finishSweepEnds()
{
    // A value that is not a number never meets any body, so it never lowers the least.
    float least = std::numeric_limits<float>::infinity();
    for (std::size_t k = mSweepEnds.size(); k-- > 0;) {
        SweepEnd& entry = mSweepEnds[k];
        if (entry.body == nullptr) {
            least = std::numeric_limits<float>::infinity();
            entry.leastStartAhead = std::numeric_limits<float>::quiet_NaN();
            continue;
        }
        if (entry.startValue < least) least = entry.startValue;
        entry.leastStartAhead = least;
    }
}

// The body meets every body that starts inside its X range and, through their
// end nodes, every body that started at or before it and is still open; the
// walk ends at a marker.
void World::_walkBroadPhase(Body* a)
{
    const float start = a->mBoundaryStart.value;
    BodyBoundary* node = a->mBoundaryStart.next;
    for (; node != nullptr && node != &a->mBoundaryEnd; node = node->next) {
        if (node->type == BodyBoundary::Begin) {
            _goNarrowCheck(a, node->body);
        } else if (node->type == BodyBoundary::End) {
            if (node->body->mBoundaryStart.value <= start) _goNarrowCheck(a, node->body);
        } else {
            return;
        }
    }
    if (node == nullptr) return;

    // Past its own end node only end nodes count. The flat copy holds them
    // with the least start value ahead, so the walk stops early with the same
    // checks in the same order as following the list to the next marker.
    const std::size_t slot = static_cast<std::size_t>(a->mBoundaryEnd.slot);
    if (slot < mSweepEnds.size() && mSweepEnds[slot].body == a) {
        for (std::size_t k = slot + 1; k < mSweepEnds.size(); ++k) {
            const SweepEnd& entry = mSweepEnds[k];
            if (!(entry.leastStartAhead <= start)) return;
            if (entry.startValue <= start) _goNarrowCheck(a, entry.body);
        }
        return;
    }
    // Not in the copy (a list whose head does not reach the body): follow the list.
    for (node = node->next; node != nullptr && node->type != BodyBoundary::Marker; node = node->next) {
        if (node->type == BodyBoundary::End && node->body->mBoundaryStart.value <= start) {
            _goNarrowCheck(a, node->body);
        }
    }
}

void World::_goNarrowCheck(Body* a, Body* b)
{
    if ((a->mBitMaskY & b->mBitMaskY) == 0) return;
    const MaterialPair* pair = getMaterialPair(a->mMaterial, b->mMaterial);
    if (pair == nullptr || !pair->Collide) return;
    if (!a->mAABB.intersects(b->mAABB)) return;

    // Two walking bodies meet twice in a step, once in each one's walk, and
    // each meeting records the contacts again. Nothing moves before the step
    // resolves its contacts, so the second meeting copies the first's records.
    const bool bothWalk = !a->mIsStatic && !a->mIgnoreMe && !b->mIsStatic && !b->mIgnoreMe;
    if (bothWalk) {
        if (const PairContacts* met = _findMeeting(a, b)) {
            if (met->first == a) {
                _copyContacts(met->begin, met->middle);
                _copyContacts(met->middle, met->end);
            } else {
                _copyContacts(met->middle, met->end);
                _copyContacts(met->begin, met->middle);
            }
            return;
        }
    }
    PairContacts met;
    met.first = a;
    met.second = b;
    met.begin = mCollisionList.size();
    bodyCollide(a, b, mCollisionList);
    met.middle = mCollisionList.size();
    bodyCollide(b, a, mCollisionList);
    met.end = mCollisionList.size();
    if (bothWalk) {
        met.firstsPrevious = a->mNewestMeeting;
        met.secondsPrevious = b->mNewestMeeting;
        a->mNewestMeeting = b->mNewestMeeting = static_cast<int>(mPairContacts.size());
        mPairContacts.push_back(met);
    }
}

const World::PairContacts* World::_findMeeting(const Body* a, const Body* b) const
{
    for (int k = a->mNewestMeeting; k >= 0;) {
        const PairContacts& met = mPairContacts[static_cast<std::size_t>(k)];
        if (met.first == b || met.second == b) return &met;
        k = met.first == a ? met.firstsPrevious : met.secondsPrevious;
    }
    return nullptr;
}

void World::_copyContacts(std::size_t begin, std::size_t end)
{
    for (std::size_t k = begin; k < end; ++k) {
        const BodyCollisionInfo info = mCollisionList[k];
        mCollisionList.push_back(info);
    }
}

void World::bodyCollide(Body* a, Body* b, std::vector<BodyCollisionInfo>& out)
{
    const int countA = a->mPointMassCount;
    const int countB = b->mPointMassCount;
    const Orvane::AABB& boxB = b->mAABB;
    if (boxB.Validity == 0) return;
    const PointMass* pointsA = a->mPointMasses.data();
    const PointMass* pointsB = b->mPointMasses.data();
    const Body::EdgeInfo* edgesB = b->mEdgeInfo.data();
    const bool outlineB = b->mOutlineCurrent;
    // A's points in B's box, up to 64 at a time as bits, visited in order.
    for (int first = 0; first < countA; first += 64) {
        const int inChunk = countA - first < 64 ? countA - first : 64;
        std::uint64_t inBox = _pointsInBox(*a, first, inChunk, boxB);
        while (inBox != 0) {
            const int i = first + __builtin_ctzll(inBox);
            inBox &= inBox - 1;
            const Vector2& p = pointsA[i].Position;
            if (!(outlineB ? b->outlineContains(p) : b->contains(p))) continue;

            const Vector2& prev = pointsA[i == 0 ? countA - 1 : i - 1].Position;
            const Vector2& next = pointsA[i < countA - 1 ? i + 1 : 0].Position;
            const Vector2 pointNormal(-(next.Y - prev.Y), next.X - prev.X);

            // The nearest edge facing against the point's normal (away), and the
            // nearest facing along it (same), by Body::getClosestPointOnEdgeSquared
            // written out: the squared distance picks the edge, and the hit point
            // is worked out afterwards for the chosen edge only, from the same
            // projection x.
            float bestAway = 100000.0f;
            float bestSame = 100000.0f;
            int edgeAway = -1;
            int edgeSame = -1;
            float xAway = 0.0f;
            float xSame = 0.0f;
            for (int j = 0; j < countB; ++j) {
                const Body::EdgeInfo& edge = edgesB[j];
                const Vector2& start = pointsB[j].Position;
                const Vector2 toPoint = p - start;
                const float x = toPoint.dot(edge.dir);
                float d2;
                if (x <= 0.0f) {
                    d2 = toPoint.lengthSquared();
                } else if (x >= edge.length) {
                    d2 = (p - pointsB[j < countB - 1 ? j + 1 : 0].Position).lengthSquared();
                } else {
                    const float cross = toPoint.X * edge.dir.Y - toPoint.Y * edge.dir.X;
                    d2 = cross * cross;
                }
                const Vector2 normal(-edge.dir.Y, edge.dir.X);
                if (pointNormal.dot(normal) <= 0.0f) {
                    if (d2 < bestAway) {
                        bestAway = d2;
                        edgeAway = j;
                        xAway = x;
                    }
                } else if (d2 < bestSame) {
                    bestSame = d2;
                    edgeSame = j;
                    xSame = x;
                }
            }

            // The threshold meets a squared distance here.
            const bool useSame = edgeAway >= 0 && mPenetrationThreshold < bestAway && bestSame < bestAway;
            const int j = useSame ? edgeSame : edgeAway;
            // Without an edge (positions that are not numbers, a degenerate
            // outline) there is nothing to resolve against.
            if (j < 0) continue;
            const float x = useSame ? xSame : xAway;
            const Body::EdgeInfo& edge = edgesB[j];
            const int jNext = j < countB - 1 ? j + 1 : 0;

            BodyCollisionInfo info;
            info.bodyA = a;
            info.bodyB = b;
            info.bodyApm = i;
            info.bodyBpmA = j;
            info.bodyBpmB = jNext;
            if (x <= 0.0f) {
                info.hitPt = pointsB[j].Position;
                info.edgeD = 0.0f;
            } else if (x >= edge.length) {
                info.hitPt = pointsB[jNext].Position;
                info.edgeD = 1.0f;
            } else {
                info.hitPt = pointsB[j].Position + edge.dir * x;
                info.edgeD = x / edge.length;
            }
            info.normal = Vector2(-edge.dir.Y, edge.dir.X);
            info.penetration = std::sqrt(useSame ? bestSame : bestAway);
            out.push_back(info);
        }
    }
}

std::uint64_t World::_pointsInBox(const Body& body, int first, int count, const Orvane::AABB& box)
{
    std::uint64_t inBox = 0;
#if defined(__SSE2__)
    // Four points at once from the outline copy (the same floats as the
    // points while it is current): a mask in place of a branch a point,
    // which the processor would often guess wrong. The copy is padded to
    // whole fours, and first is a whole number of fours.
    if (body.mOutlineCurrent) {
        const float* xs = body.mOutlineX.data() + first;
        const float* ys = body.mOutlineY.data() + first;
        const __m128 minX = _mm_set1_ps(box.Min.X);
        const __m128 maxX = _mm_set1_ps(box.Max.X);
        const __m128 minY = _mm_set1_ps(box.Min.Y);
        const __m128 maxY = _mm_set1_ps(box.Max.Y);
        for (int k = 0; k < count; k += 4) {
            const __m128 x = _mm_loadu_ps(xs + k);
            const __m128 y = _mm_loadu_ps(ys + k);
            const __m128 in = _mm_and_ps(_mm_and_ps(_mm_cmple_ps(minX, x), _mm_cmple_ps(x, maxX)),
                                         _mm_and_ps(_mm_cmple_ps(minY, y), _mm_cmple_ps(y, maxY)));
            inBox |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_ps(in))) << k;
        }
        // The padding is no point.
        return inBox & (~std::uint64_t(0) >> (64 - count));
    }
#endif
    // A stale copy is rare: the points themselves, one at a time.
    const PointMass* points = body.mPointMasses.data() + first;
    for (int k = 0; k < count; ++k) {
        if (box.contains(points[k].Position)) inBox |= std::uint64_t(1) << k;
    }
    return inBox;
}

void World::_handleCollisions()
{
    for (std::size_t k = 0; k < mCollisionList.size(); ++k) {
        const BodyCollisionInfo info = mCollisionList[k];
        Body* bodyA = info.bodyA;
        Body* bodyB = info.bodyB;
        bodyA->mIgnoreMe = false;
        bodyB->mIgnoreMe = false;

        PointMass& p = bodyA->mPointMasses[info.bodyApm];
        PointMass& b1 = bodyB->mPointMasses[info.bodyBpmA];
        PointMass& b2 = bodyB->mPointMasses[info.bodyBpmB];
        const Vector2 relVel = p.Velocity - (b1.Velocity + b2.Velocity) * 0.5f;
        const float relDot = relVel.dot(info.normal);

        const MaterialPair* pair = getMaterialPair(bodyA->mMaterial, bodyB->mMaterial);
        if (pair == nullptr) continue;
        if (pair->Callback != nullptr &&
            !pair->Callback(pair->CallbackUserData, bodyA, info.bodyApm, bodyB, info.bodyBpmA, info.bodyBpmB,
                            info.hitPt, relDot)) {
            continue;
        }

        if (info.penetration > mPenetrationThreshold) {
            ++bodyA->mPenetrationCount;
            ++bodyB->mPenetrationCount;
            ++mPenetrationCount;
            continue;
        }

        // Move the point and the edge apart in proportion to their masses.
        const float a = p.Mass;
        const float bMass = (b1.Mass != 0.0f && b2.Mass != 0.0f) ? b1.Mass + b2.Mass : 0.0f;
        const float d = info.edgeD;
        const Vector2& n = info.normal;
        const float pen = info.penetration;
        // A body whose point moves here has an outline copy out of date
        // until its next refresh.
        if (a == 0.0f) {
            const float move = pen + 0.001f;
            if (b1.Mass != 0.0f) b1.Position -= n * ((1.0f - d) * move);
            if (b2.Mass != 0.0f) b2.Position -= n * (d * move);
            if (b1.Mass != 0.0f || b2.Mass != 0.0f) bodyB->mOutlineCurrent = false;
        } else if (bMass != 0.0f) {
            p.Position += n * (pen * bMass / (a + bMass));
            const float bB = pen * a / (a + bMass);
            if (b1.Mass != 0.0f) b1.Position -= n * ((1.0f - d) * bB);
            if (b2.Mass != 0.0f) b2.Position -= n * (d * bB);
            bodyA->mOutlineCurrent = false;
            bodyB->mOutlineCurrent = false;
        } else {
            p.Position += n * (pen + 0.001f);
            bodyA->mOutlineCurrent = false;
        }

        // Approaching or resting: an impulse with the pair's elasticity, and
        // friction proportional to the tangential speed.
        if (relDot <= 0.0001f) {
            const float invA = a != 0.0f ? 1.0f / a : 0.0f;
            const float invB = bMass != 0.0f ? 1.0f / bMass : 0.0f;
            const float invSum = invA + invB;
            if (invSum == 0.0f) continue;
            const float j = -(1.0f + pair->Elasticity) * relDot / invSum;
            const Vector2 t(-n.Y, n.X);
            const float jt = pair->Friction * relVel.dot(t) / invSum;
            const Vector2 impulse = n * j - t * jt;
            if (a != 0.0f) p.Velocity += impulse / a;
            if (bMass != 0.0f) {
                b1.Velocity -= impulse * (1.0f - d) / bMass;
                b2.Velocity -= impulse * d / bMass;
            }
        }
    }
    mCollisionList.clear();
}

} // namespace QuivoPhysics
