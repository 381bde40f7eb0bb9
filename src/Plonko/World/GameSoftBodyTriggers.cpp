// The trigger side of a level object: its targets, the ropes drawn to them
// and the portals where the ropes attach.
#include "Plonko/World/GameSoftBody.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "Orvane/Graphics/Color.h"
#include "Orvane/Graphics/PositionTextureColorVert.h"
#include "Orvane/Graphics/QuadHelper.h"
#include "Orvane/Math/VectorTools.h"
#include "Orvane/Replay/ReplayManager.h"
#include "Plonko/GameSettings.h"
#include "Plonko/World/KinematicControl.h"
#include "QuivoPhysics/Body.h"

#include "Plonko/World/FakeRope.h"
#include "Plonko/World/FakeRopeReplay.h"
#include "Plonko/World/GeometryBatch.h"

namespace Plonko {

using Orvane::Vector2;

namespace {

constexpr int FlashUpdates = 4;
const Vector2 PortalSize(0.75f, 0.75f);

} // namespace

// Sets only the flag on the controls; switching their power on is left to triggerMe.
void GameSoftBody::setTriggerPowered(bool on)
{
    for (KinematicControl* control : mControls) control->mTriggerControlled = on;
}

void GameSoftBody::triggerMe()
{
    for (KinematicControl* control : mControls) control->setTriggerPowerOn(true);
}

// Walks mTriggerTargets rather than mRopeTargets, so a target that asked for no rope is triggered
// as well. A target added twice is triggered twice.
void GameSoftBody::triggerTargets()
{
    for (GameSoftBody* target : mTriggerTargets) target->triggerMe();
    mTriggerFlash = FlashUpdates;
}

// One triggered control is enough; a body without controls reports false, so the ropes leading to
// it stay unpowered.
bool GameSoftBody::getTriggerRopeShouldBePowered()
{
    for (KinematicControl* control : mControls) {
        if (control->IsCurrentlyTriggered()) return true;
    }
    return false;
}

// The index is checked before either field is written, so a refused call leaves the earlier chain
// point and offset in place. The offset is given in the body's own frame: getTriggerPortalPosition
// turns it by the body's angle.
void GameSoftBody::setTriggerChain(int chainID, const Vector2& offset)
{
    if (chainID < 0 || chainID >= mBody->mPointMassCount) {
        throw std::out_of_range("trigger chain point " + std::to_string(chainID) + " of a body of " +
                                std::to_string(mBody->mPointMassCount) + " points");
    }
    mChainID = chainID;
    mChainOffset = offset;
}

// The portal sits at the chain point plus the turned offset. Ropes, portals and the lengths worked
// out in addTriggerTarget all take their ends from here, so they agree on one spot.
Vector2 GameSoftBody::getTriggerPortalPosition() const
{
    const float angle = mBody->mDerivedAngle;
    const Vector2 offset = Orvane::VectorTools::rotateVector(mChainOffset, angle);
    const int count = mBody->mPointMassCount;
    // Without point masses there is no chain point to index, so the body's derived position stands
    // in for it.
    if (count <= 0) return mBody->mDerivedPosition + offset;
    // The chain point is checked when it is set; a field written directly falls back to point 0.
    const int chain = mChainID >= 0 && mChainID < count ? mChainID : 0;
    // For an ignored body the point masses are not consulted: the point is rebuilt from the
    // shape's vertex, which is scaled first, then turned, then moved to the derived position.
    if (mBody->mIgnoreMe) {
        const Vector2 vertex = mBody->getShape().getVertices()[static_cast<std::size_t>(chain)] * mBody->mScale;
        return mBody->mDerivedPosition + Orvane::VectorTools::rotateVector(vertex, angle) + offset;
    }
    return mBody->mPointMasses[static_cast<std::size_t>(chain)].Position + offset;
}

Orvane::AABB GameSoftBody::getTriggerTotalAABB() const
{
    Orvane::AABB box;
    box.expandToInclude(getIgnoreAABB());
    for (const GameSoftBody* target : mTriggerTargets) box.expandToInclude(target->getIgnoreAABB());
    return box;
}

// The body's X direction in world space, one unit long. A self loop's ends lie at the portal minus
// and plus this vector, so they are 2 units apart and turn with the body.
Vector2 GameSoftBody::_axis() const
{
    return Orvane::VectorTools::rotateVector(Vector2(1.0f, 0.0f), mBody->mDerivedAngle);
}

void GameSoftBody::drawTriggerPortals(const Orvane::AABB& view)
{
    if (mTriggerRopes.empty()) return;
    const Vector2 portal = getTriggerPortalPosition();
    const Vector2 axis = _axis();
    bool drewOwn = false;
    for (GameSoftBody* target : mRopeTargets) {
        // Only a rope from the body to itself needs the pair of portals, one for each end of the
        // loop.
        if (target != this || mNoRope) continue;
        if (getIgnoreAABB().intersects(view)) {
            Orvane::QuadHelper::drawQuad(portal - axis, 0.0f, PortalSize, Orvane::Color::White);
            Orvane::QuadHelper::drawQuad(portal + axis, 0.0f, PortalSize, Orvane::Color::White);
            drewOwn = true;
        }
    }
    // The flag is also false when a self loop exists but the body is out of view; the box is
    // therefore tested again, and no single portal appears in that case.
    if (!drewOwn && getIgnoreAABB().intersects(view)) {
        Orvane::QuadHelper::drawQuad(portal, 0.0f, PortalSize, Orvane::Color::White);
    }
    for (GameSoftBody* target : mRopeTargets) {
        if (target == this) continue;
        if (target->getIgnoreAABB().intersects(view)) {
            Orvane::QuadHelper::drawQuad(target->getTriggerPortalPosition(), 0.0f, PortalSize, Orvane::Color::White);
        }
    }
}


namespace {

constexpr float RopeLengthFactor = 1.35f;
constexpr float SelfLoopLengthFactor = 2.5f;
constexpr float MinRopeLength = 2.0f;
constexpr int SelfLoopSegments = 8;
constexpr int RopePasses = 5;
constexpr int RopeReplayKeyframes = 1350;

} // namespace

// The target is always added to mTriggerTargets, but a rope is made only if the target allows one.
// The target, not this body, supplies the rope length, where -1 means that the length is derived
// from the distance between the portals.
void GameSoftBody::addTriggerTarget(GameSoftBody* target)
{
    mTriggerTargets.push_back(target);
    if (target->mNoRope) return;
    const Vector2 p = getTriggerPortalPosition();
    const Vector2 t = target->getTriggerPortalPosition();
    float length = target->mRopeLength;
    FakeRope* rope = nullptr;
    if (target == this) {
        mSelfTriggerLoop = true;
        const Vector2 head(p.X - 1.0f, p.Y);
        const Vector2 tail(t.X + 1.0f, t.Y);
        // Head and tail start 2 units apart when both portals coincide, which gives a loop of 2.5
        // * 2 = 5 units.
        if (length == -1.0f) length = SelfLoopLengthFactor * (tail - head).length();
        rope = new FakeRope(length, SelfLoopSegments, head, tail);
    } else {
        // Portals 10 units apart get a rope of 13.5 units, so it has slack to hang; half of that
        // is 6.75, which makes 6 segments unless MaxRopeSegments is lower.
        if (length == -1.0f) length = RopeLengthFactor * (t - p).length();
        if (length < MinRopeLength) length = MinRopeLength;
        // Compared as floats so that a huge length never reaches the int cast.
        const float half = length * 0.5f;
        const int segments = half >= static_cast<float>(MaxRopeSegments) ? MaxRopeSegments
                                                                        : std::max(1, static_cast<int>(half));
        rope = new FakeRope(length, segments, p, t);
    }
    // Ropes, rope targets and replays are appended together and share one index, which
    // _updateTriggerRopes relies on. mTriggerTargets can be longer and must not be indexed with
    // it.
    mTriggerRopes.push_back(rope);
    mRopeTargets.push_back(target);
    FakeRopeReplay* replay = new FakeRopeReplay(rope, RopeReplayKeyframes);
    mRopeReplays.push_back(replay);
    if (GameSettings::ReplayManager != nullptr) GameSettings::ReplayManager->addReplayObject(replay);
}

void GameSoftBody::_updateTriggerRopes(float dt)
{
    if (mTriggerRopes.empty()) return;
    const Vector2 portal = getTriggerPortalPosition();
    const Vector2 axis = _axis();
    for (std::size_t i = 0; i < mTriggerRopes.size(); ++i) {
        FakeRope* rope = mTriggerRopes[i];
        GameSoftBody* target = mRopeTargets[i];
        // The rope is stepped before its ends are moved, so this step works with the ends set
        // earlier and the new ones count from the next update.
        rope->update(dt, RopePasses);
        if (target == this) {
            rope->setHeadPos(portal - axis);
            rope->setTailPos(portal + axis);
        } else {
            // A body with a self loop shows two portals instead of one in the middle, so its ropes
            // to other targets start at the same end as the loop's head.
            rope->setHeadPos(mSelfTriggerLoop ? portal - axis : portal);
            rope->setTailPos(target->getTriggerPortalPosition());
        }
        // The power shown comes from the controls of the body at the far end, not from this one.
        rope->mPowered = target->getTriggerRopeShouldBePowered();
    }
}

void GameSoftBody::batchTriggerRopes(const Orvane::AABB& view, GeometryBatch& batch)
{
    for (FakeRope* rope : mTriggerRopes) {
        if (rope->mAABB.intersects(view)) {
            rope->mCulled = false;
            rope->batchMe(batch);
        } else {
            rope->mCulled = true;
        }
    }
}

// Each replay leaves the manager before it is deleted, so the manager keeps no pointer to it.
// mTriggerTargets is untouched, so triggering still works without ropes.
void GameSoftBody::_deleteRopes()
{
    for (auto it = mTriggerRopes.rbegin(); it != mTriggerRopes.rend(); ++it) delete *it;
    mTriggerRopes.clear();
    for (FakeRopeReplay* replay : mRopeReplays) {
        if (GameSettings::ReplayManager != nullptr) GameSettings::ReplayManager->removeReplayObject(replay);
        delete replay;
    }
    mRopeReplays.clear();
    mRopeTargets.clear();
}


} // namespace Plonko
