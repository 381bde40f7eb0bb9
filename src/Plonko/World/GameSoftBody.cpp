/*
 * Builds a physics body from a description and runs it through a level: control and rope updates,
 * pickup and respawn, swept bounds, sound and snapshots. The constructor creates the body and its
 * replay; controls are attached afterwards, and finalize then test-runs them to measure the area
 * they sweep before it puts the body back. update drives either the live object or its respawn
 * countdown, depending on mInWorld, which pickup, update and restoreState change together with the
 * body's place in the world. saveState and restoreState must agree on the field order and on the
 * order of mControls.
 */
#include "Plonko/World/GameSoftBody.h"

#include <algorithm>
#include <sstream>
#include <string>

#include "Orvane/IO/BinaryReader.h"
#include "Orvane/IO/BinaryWriter.h"
#include "Orvane/Replay/ReplayManager.h"
#include "Plonko/GameSettings.h"
#include "Plonko/World/GameSoftBodyDescription.h"
#include "Plonko/World/KinematicControl.h"
#include "Plonko/World/RestoreBodyHelper.h"
#include "Plonko/World/SoftBodyReplay.h"
#include "QuivoPhysics/World.h"

namespace Plonko {

using Orvane::Vector2;

GameSoftBody::GravitySpringBody::GravitySpringBody(QuivoPhysics::World* world, const QuivoPhysics::ClosedShape& shape,
                                                   float massPerPoint, float edgeK, float edgeDamping,
                                                   const Vector2& position, float angle, const Vector2& scale,
                                                   bool kinematic)
    : QuivoPhysics::SpringBody(world, shape, massPerPoint, edgeK, edgeDamping, position, angle, scale, kinematic)
{
}

void GameSoftBody::GravitySpringBody::accumulateInternalForces()
{
    // A static or ignored body gathers no spring forces; for the others the base class does the
    // work.
    if (mIsStatic || mIgnoreMe) return;
    QuivoPhysics::SpringBody::accumulateInternalForces();
}

void GameSoftBody::GravitySpringBody::accumulateExternalForces()
{
    if (mIsStatic || mIgnoreMe) return;
    // Weight is mass times gravity, so heavy and light points fall alike: with gravity -9.8 on y,
    // a point of mass 2 gets -19.6. It is added to Force, which keeps what other sources have put
    // there.
    for (QuivoPhysics::PointMass& p : mPointMasses) p.Force += mGravity * p.Mass;
}

GameSoftBody::GravityPressureBody::GravityPressureBody(QuivoPhysics::World* world,
                                                       const QuivoPhysics::ClosedShape& shape, float massPerPoint,
                                                       float gasAmount, float shapeK, float shapeDamping, float edgeK,
                                                       float edgeDamping, const Vector2& position, float angle,
                                                       const Vector2& scale, bool kinematic)
    : QuivoPhysics::PressureBody(world, shape, massPerPoint, gasAmount, shapeK, shapeDamping, edgeK, edgeDamping,
                                 position, angle, scale, kinematic)
{
}

void GameSoftBody::GravityPressureBody::accumulateInternalForces()
{
    if (mIsStatic || mIgnoreMe) return;
    QuivoPhysics::PressureBody::accumulateInternalForces();
}

void GameSoftBody::GravityPressureBody::accumulateExternalForces()
{
    // Same rule as in the spring body: no weight for a body that is static or ignored.
    if (mIsStatic || mIgnoreMe) return;
    for (QuivoPhysics::PointMass& p : mPointMasses) p.Force += mGravity * p.Mass;
}

GameSoftBody::GameSoftBody(const GameSoftBodyDescription& desc, QuivoPhysics::World* world, const Vector2& position,
                           float angle, const Vector2& scale, int material)
    : mWorld(world), mColor(desc.mColor)
{
    QuivoPhysics::ClosedShape shape;
    shape.begin();
    for (const Vector2& p : desc.mPoints) shape.addVertex(p);
    // Static and kinematic bodies keep the file's origin; dynamic ones turn about their centre.
    shape.finish(!desc.mKinematic && desc.mMassPerPoint != 0.0f);

    // The presence of pressure picks the body class. A pressure body takes its shape spring values
    // through its constructor, and mShapeMatching is not consulted for it.
    if (desc.mHasPressure) {
        auto* body = new GravityPressureBody(world, shape, desc.mMassPerPoint, desc.mPressureAmount, desc.mShapeK,
                                             desc.mShapeDamping, desc.mEdgeK, desc.mEdgeDamping, position, angle,
                                             scale, desc.mKinematic);
        // GravityPressureBody gives its mGravity no value of its own, so this copy is what makes
        // the body fall.
        body->mGravity = mGravity;
        mBody = body;
    } else {
        auto* body = new GravitySpringBody(world, shape, desc.mMassPerPoint, desc.mEdgeK, desc.mEdgeDamping,
                                           position, angle, scale, desc.mKinematic);
        body->mGravity = mGravity;
        // With mode 0 the shape spring constants are not passed on either, so the body keeps the
        // defaults of its base class.
        if (desc.mShapeMatching != 0) {
            body->mShapeMatchingMode = desc.mShapeMatching;
            body->mShapeSpringK = desc.mShapeK;
            body->mShapeSpringDamp = desc.mShapeDamping;
        }
        mBody = body;
    }
    mBody->mTag = 0;
    mBody->mMaterial = material;
    mBody->mVelDamping = desc.mVelDamping;
    // Leads from a physics body back to the level object that owns it.
    mBody->mUserData = this;

    for (const GameSoftBodyDescription::MassID& m : desc.mMassOverrides) {
        // The index is signed in the description; without the test, -1 would become 4294967295 in
        // the cast.
        if (m.index >= 0) mBody->setMassIndividual(static_cast<unsigned>(m.index), m.mass);
    }
    // Internal springs can only be added through SpringBody, so a body of another kind would go
    // without them.
    if (auto* springs = dynamic_cast<QuivoPhysics::SpringBody*>(mBody)) {
        for (const GameSoftBodyDescription::SpringDesc& s : desc.mSprings) {
            springs->addInternalSpring(s.pt1, s.pt2, s.k, s.damping);
        }
    }
    mPolygonIndices.reserve(desc.mPolygonIndices.size());
    // The description's index check has refused negative values, so the change to unsigned keeps
    // each number as it is.
    for (std::int16_t index : desc.mPolygonIndices) mPolygonIndices.push_back(static_cast<std::uint16_t>(index));
    mPolygonIndexCount = static_cast<int>(mPolygonIndices.size());

    mSoftBodyReplay = new SoftBodyReplay(mBody, 0.005f, 0.03f);
    // The replay is created even without a manager, so mSoftBodyReplay can be used without a null
    // test.
    if (GameSettings::ReplayManager != nullptr) GameSettings::ReplayManager->addReplayObject(mSoftBodyReplay);

    // Ropes attach where the body's own origin is, while it is not deformed.
    const std::vector<Vector2>& vertices = mBody->getShape().getVertices();
    // Ropes start out attached to point mass 0, and the negated, scaled first vertex leads from
    // there back to the origin. A first vertex of (1, 2) at scale (2, 1) gives (-2, -2).
    if (!vertices.empty()) mChainOffset = -(vertices.front() * scale);
}

GameSoftBody::~GameSoftBody()
{
    // Order matters here: the replay leaves the manager before it is deleted, so the manager keeps
    // no dangling pointer, and it goes before the body it was given to record.
    _deleteRopes();
    for (KinematicControl* control : mControls) delete control;
    if (GameSettings::ReplayManager != nullptr) GameSettings::ReplayManager->removeReplayObject(mSoftBodyReplay);
    delete mSoftBodyReplay;
    delete mBody;
}

void GameSoftBody::update(float dt)
{
    // While the object is out of the world its controls, flash counter and ropes stand still; only
    // the respawn countdown runs.
    if (mInWorld) {
        // Controls move before the ropes are updated, so the rope ends are pinned to this step's
        // position and not the last one's.
        for (KinematicControl* control : mControls) control->update(dt, false);
        if (mTriggerFlash > 0) --mTriggerFlash;
        _updateTriggerRopes(dt);
    } else if (mRespawnTime > 0.0f) {
        mRespawnTime -= dt;
        // The body returns in the update that brings the time to zero or below: pickup(0.01) with
        // steps of 0.005 brings it back on the second. A time that starts at 0 or less never gets
        // into this branch, which makes the pickup permanent.
        if (mRespawnTime <= 0.0f) {
            mWorld->addBody(mBody);
            mInWorld = true;
        }
    }
}

void GameSoftBody::pickup(float respawnTime)
{
    mWorld->removeBody(mBody);
    mInWorld = false;
    mRespawnTime = respawnTime;
}

void GameSoftBody::setIgnore(bool ignore)
{
    // Only a kinematic body going from ignored to active is placed anew; in the other cases just
    // the flag changes.
    if (mBody->mIgnoreMe && !ignore && mBody->mKinematic) {
        // Catch up with the kinematic motion that went on while ignored.
        mBody->mIgnoreMe = false;
        mBody->setPositionAngle(mBody->mDerivedPosition, mBody->mDerivedAngle, mBody->mScale);
    }
    mBody->mIgnoreMe = ignore;
}

Orvane::AABB GameSoftBody::getIgnoreAABB() const
{
    return mBody->mIsStatic ? mBody->mAABB : mIgnoreAABB;
}

GameSoftBody::KinematicControl* GameSoftBody::getKinematicControl(KinematicControlType type)
{
    // Gives the first control of the type in attachment order, or null when there is none, so
    // callers must test the result.
    for (KinematicControl* control : mControls) {
        if (control->mType == type) return control;
    }
    return nullptr;
}

void GameSoftBody::finalize()
{
    // Bodies that are not kinematic return here with mIgnoreAABB untouched.
    if (!mBody->mKinematic) return;
    // The pose is saved because the sweep below moves the real body through its controls.
    const Vector2 position = mBody->mDerivedPosition;
    const float angle = mBody->mDerivedAngle;
    const Vector2 scale = mBody->mScale;
    mIgnoreAABB.clear();

    float period = 1.0f;
    for (KinematicControl* control : mControls) period = std::max(period, control->getPeriod());
    // Long (or endless) motions are sampled over a bounded time.
    period = std::min(period, MaxSweptPeriod);
    // A period of 1 second gives 20 steps, and the inclusive loop below runs 21 updates, so the
    // sweep goes slightly past the full period.
    const int steps = static_cast<int>(period / 0.05f);

    std::vector<Vector2> placed(mBody->getShape().getVertices().size());
    auto expand = [this, &placed, &scale](const Vector2& at, float turn) {
        // Places the undeformed shape at the given pose, so the box covers the rigid outline and
        // not any deformation of the body.
        mBody->transformShapeVertices(at, turn, scale, placed);
        for (const Vector2& p : placed) mIgnoreAABB.expandToInclude(p);
    };
    expand(position, angle);
    for (int i = 0; i <= steps; ++i) {
        for (KinematicControl* control : mControls) control->update(0.05f, true);
        expand(mBody->mDerivedPosition, mBody->mDerivedAngle);
    }
    // Undoes the sweep: the body returns to its saved pose, its box is recomputed there, and the
    // controls are reset so that play begins from their start.
    mBody->setPositionAngle(position, angle, mBody->mScale);
    mBody->updateAABB(0.0f, true);
    for (KinematicControl* control : mControls) control->reset();
}

void GameSoftBody::adjustSoundVolume(Vector2 listener)
{
    for (KinematicControl* control : mControls) control->adjustSoundVolume(listener);
}

void GameSoftBody::pauseSounds()
{
    for (KinematicControl* control : mControls) control->pauseSounds();
}

void GameSoftBody::saveState(Orvane::BinaryWriter& writer)
{
    // The record is the body state, flash counter, world flag, respawn time, then each control in
    // list order. It holds no control count, so it can only be read back into an object with the
    // same controls.
    RestoreBodyHelper::saveBodyState(mBody, writer);
    writer.Write(static_cast<std::int32_t>(mTriggerFlash));
    writer.Write(mInWorld);
    writer.Write(mRespawnTime);
    for (KinematicControl* control : mControls) control->saveState(writer);
}

bool GameSoftBody::restoreState(Orvane::BinaryReader& reader)
{
    // The body's own fields are read whole before anything changes.
    const RestoreBodyHelper::BodyState body = RestoreBodyHelper::readBodyState(mBody, reader);
    // The object's own fields wait in locals until the controls have been read as well, since any
    // of those reads may throw.
    std::int32_t flash = 0;
    bool inWorld = false;
    float respawnTime = 0.0f;
    reader.Read(flash);
    reader.Read(inWorld);
    reader.Read(respawnTime);

    // The controls read straight into themselves (only they know their
    // records), so each keeps its present record first and gets it back when
    // a later read breaks off: a failed restore leaves the object as it was.
    std::vector<std::string> kept;
    kept.reserve(mControls.size());
    for (KinematicControl* control : mControls) {
        std::ostringstream copy(std::ios::binary);
        {
            // The writer's scope ends before the bytes are taken from the stream.
            Orvane::BinaryWriter writer(copy);
            control->saveState(writer);
        }
        kept.push_back(copy.str());
    }
    std::size_t done = 0;
    try {
        for (; done < mControls.size(); ++done) mControls[done]->restoreState(reader);
    } catch (...) {
        // The control at index done may be half read, so it is rolled back too: a failure in the
        // second of three restores controls 0 and 1 and leaves 2, which was not reached. The
        // exception then goes on to the caller.
        for (std::size_t i = 0; i <= done && i < mControls.size(); ++i) {
            std::istringstream copy(kept[i], std::ios::binary);
            Orvane::BinaryReader back(copy);
            mControls[i]->restoreState(back);
        }
        throw;
    }

    // Nothing is read from the record past this point, so a cut record can no longer leave the
    // object partly changed.
    RestoreBodyHelper::applyBodyState(mBody, body);
    mTriggerFlash = flash;
    mInWorld = inWorld;
    mRespawnTime = respawnTime;
    // Brings the world's body list into line with the restored flag, whichever state the object
    // was in before.
    if (mInWorld) {
        mWorld->addBody(mBody);
    } else {
        mWorld->removeBody(mBody);
    }
    return true;
}

} // namespace Plonko
