/*
 * Simulates and draws a soft-bodied balloon tied by a spring to one point mass of another body.
 * Body and rope are built once and kept; inflating, deflating and restoring mostly move them in
 * and out of the physics world. inflate adds both and starts the growth, update advances the size
 * and gas, deflate unties the rope and starts the shrinking, and update takes the body out once it
 * has shrunk away. The attached body and the world have to outlive the balloon's use of them.
 */
#include "Plonko/World/Balloon.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "Orvane/Graphics/ScreenCoord.h"
#include "Orvane/IO/BinaryReader.h"
#include "Orvane/IO/BinaryWriter.h"
#include "Orvane/Replay/ReplayableObject.h"
#include "Plonko/World/CarDrawer.h"
#include "Plonko/World/CarReplayFactory.h"
#include "QuivoPhysics/ExternalSpring.h"
#include "QuivoPhysics/World.h"

using Orvane::Vector2;
using QuivoPhysics::ClosedShape;

namespace Plonko {

namespace {
const float kBalloonStep = 0.005f;

// Gives 17 vertices at radius 2, from 0 to -352 degrees, which runs clockwise with Y up. As 22
// does not divide 360, the gap that closes the circle is 8 degrees.
ClosedShape balloonCircle()
{
    ClosedShape shape;
    shape.begin();
    for (int a = 0; a > -360; a -= 22) {
        const double r = a * 0.017453292519943295;
        shape.addVertex(Vector2(static_cast<float>(2.0 * std::cos(r)), static_cast<float>(2.0 * std::sin(r))));
    }
    shape.finish(true);
    return shape;
}
} // namespace

Balloon::BalloonBody::BalloonBody(QuivoPhysics::World* world, const ClosedShape& shape)
    : PressureBody(world, shape, 1.0f, 10.0f, 1000.0f, 15.0f, 400.0f, 15.0f, Vector2::Zero, 0.0f, Vector2::Zero,
                   false)
{
    const int n = mPointMassCount;
    // Each point is also sprung to its second neighbour, wrapping at the end: with 17 points,
    // point 16 is joined to point 1.
    for (int i = 0; i < n; ++i) addInternalSpring(i, (i + 2) % n, 300.0f, 5.0f);
    mVelDamping = 0.998f;
    // A triangle fan around point 0 fills the outline for drawing: n points give n - 2 triangles,
    // so 17 points give 15 triangles and 45 indices.
    for (int i = 1; i <= n - 2; ++i) {
        mIndices.push_back(static_cast<std::uint16_t>(i + 1));
        mIndices.push_back(0);
        mIndices.push_back(static_cast<std::uint16_t>(i));
    }
    mIndexCount = static_cast<int>(mIndices.size());
}

Balloon::BalloonBody::~BalloonBody() = default;

void Balloon::BalloonBody::accumulateExternalForces()
{
    for (QuivoPhysics::PointMass& pm : mPointMasses) {
        // The force that would bring this point up to mRiseSpeed within one kBalloonStep, limited
        // to mBuoyancy. A mass of 1 that is 0.1 too slow asks for 0.1 / 0.005 = 20. A point
        // already rising fast enough gets no lift and is not pushed down. std::clamp needs
        // mBuoyancy to be at least 0.
        const float lift = std::clamp((mRiseSpeed - pm.Velocity.Y) / kBalloonStep * pm.Mass, 0.0f, mBuoyancy);
        pm.Force.X += mMovement * mMoveInput * pm.Mass;
        pm.Force.Y += lift;
    }
}

Balloon::Balloon(QuivoPhysics::World* world, QuivoPhysics::Body* attachBody, int spawnPoint, float ropeK,
                 float ropeLength, float ropeDamp, const CarReplayFactory* replays)
    : mWorld(world), mShape(balloonCircle()), mAttachBody(attachBody), mRopeK(ropeK), mRopeLength(ropeLength),
      mRopeDamp(ropeDamp), mSpawnPoint(spawnPoint)
{
    mBody = std::make_unique<BalloonBody>(world, mShape);
    // An uninflated balloon must not take part in the simulation; inflate or applyState adds the
    // body.
    if (mWorld != nullptr) mWorld->removeBody(mBody.get());
    mBody->mMaterial = 1;
    // The rope is made with the balloon and tied on when it inflates, so
    // that inflating does not allocate.
    _makeRope();
    if (mWorld != nullptr) mWorld->removeExternalSpring(mRope.get());
    if (replays != nullptr && !replays->empty()) {
        mReplays.push_back(replays->makeBooleanReplay(mInflated, 20));
        mReplays.push_back(replays->makeBooleanReplay(mTethered, 20));
    }
}

Balloon::~Balloon()
{
    mReplays.clear();
    // The rope leaves the world as it goes; the body then leaves it too.
    mRope.reset();
    mBody.reset();
}

// readState reads these fields in the same order, so change both together. Membership of the world
// is not written, since applyState derives it from the two flags.
void Balloon::saveState(Orvane::BinaryWriter& w)
{
    RestoreBodyHelper::saveBodyState(mBody.get(), w);
    w.Write(mInflated);
    w.Write(mTethered);
    w.Write(mScaleAmount);
    w.Write(static_cast<std::int32_t>(mScaleDir));
}

bool Balloon::restoreState(Orvane::BinaryReader& r)
{
    // The record is read and checked in full before anything is applied, so one that throws leaves
    // the balloon as it was.
    applyState(readState(r));
    return true;
}

Balloon::Snapshot Balloon::readState(Orvane::BinaryReader& r) const
{
    Snapshot s;
    s.mBody = RestoreBodyHelper::readBodyState(mBody.get(), r);
    r.Read(s.mInflated);
    r.Read(s.mTethered);
    r.Read(s.mScaleAmount);
    std::int32_t dir = 0;
    r.Read(dir);
    // The balloon only ever grows, shrinks or holds between nothing and full size.
    if (dir < -1 || dir > 1 || !(s.mScaleAmount >= 0.0f && s.mScaleAmount <= 1.0f)) {
        // The scale test is a negated range check so that NaN, which fails both comparisons, is
        // rejected as well.
        throw std::runtime_error("balloon record out of range: scale " + std::to_string(s.mScaleAmount) +
                                 ", direction " + std::to_string(dir));
    }
    s.mScaleDir = dir;
    return s;
}

void Balloon::applyState(const Snapshot& s)
{
    RestoreBodyHelper::applyBodyState(mBody.get(), s.mBody);
    mInflated = s.mInflated;
    if (mInflated) {
        // inflate normally hands these two to the body, but a restore does not go through it.
        mBody->mMovement = mMovement;
        mBody->mBuoyancy = mBuoyancy;
        mWorld->addBody(mBody.get());
    } else {
        mWorld->removeBody(mBody.get());
    }
    mTethered = s.mTethered;
    if (mTethered) {
        _tieRope();
    } else if (mRope != nullptr) {
        mWorld->removeExternalSpring(mRope.get());
    }
    mScaleAmount = s.mScaleAmount;
    mScaleDir = s.mScaleDir;
    // The gas follows the size (update keeps it so while the size changes);
    // without this a held size would keep whatever gas the balloon had last.
    mBody->mGasAmount = 10.0f + 300.0f * mScaleAmount;
}

void Balloon::inflate()
{
    // This also holds while the balloon shrinks after deflate: a new one cannot start until update
    // has taken the old one out.
    if (mInflated) return;
    const Vector2 n = mAttachBody->getPointMassNormal(mSpawnPoint);
    // Starts slightly outside the attached body, along the normal at the spawn point. The turn
    // below is 45 degrees, and the 0.1 scale is what update computes for a scale amount of 0, so
    // growth begins without a jump.
    const Vector2 p = mAttachBody->mPointMasses[mSpawnPoint].Position + n * 0.05f;
    mBody->setPositionAngle(p, mAttachBody->mDerivedAngle + 0.785398f, Vector2(0.1f, 0.1f));
    // Starting with the attached body's velocity keeps the new balloon from being left behind and
    // pulled along by the rope.
    mBody->setVelocity(mAttachBody->mDerivedVelocity);
    mBody->mBuoyancy = mBuoyancy;
    mBody->mMovement = mMovement;
    mBody->mMaterial = mMaterial;
    _tieRope();
    mWorld->addBody(mBody.get());
    mScaleAmount = 0.0f;
    mScaleDir = 1;
    mInflated = true;
    mTethered = true;
}

void Balloon::_makeRope()
{
    mRope = std::make_unique<QuivoPhysics::ExternalSpring>(mWorld, mAttachBody, mSpawnPoint, mBody.get(), kRopePoint,
                                                           mRopeLength, mRopeK, mRopeDamp);
    mRope->mAllowSlack = true;
}

void Balloon::_tieRope()
{
    // The constructor has normally made the rope already, so tying it just registers it with the
    // world.
    if (mRope == nullptr) _makeRope();
    mWorld->addExternalSpring(mRope.get());
}

void Balloon::deflate()
{
    if (!mTethered) return;
    mWorld->removeExternalSpring(mRope.get());
    mTethered = false;
    // Shrinking starts from full size even if growth was not finished, so it takes about 1 /
    // mScaleSpeed of time. The body stays in the world meanwhile, free of the rope.
    mScaleAmount = 1.0f;
    mScaleDir = -1;
}

void Balloon::update(float dt)
{
    if (mScaleDir == 0 || !mInflated) return;
    mScaleAmount += static_cast<float>(mScaleDir) * dt * mScaleSpeed;
    const float s = mScaleAmount + 0.1f;
    if (mScaleAmount > 1.0f) {
        mScaleAmount = 1.0f;
        mScaleDir = 0;
        mBody->mGasAmount = 310.0f;
    } else if (mScaleAmount < 0.0f) {
        mScaleAmount = 0.0f;
        mScaleDir = 0;
        // Returns right after this, as a body out of the world needs no new scale.
        destroyBalloon();
        return;
    } else {
        // Gas runs linearly from 10 to 310, so half size gives 160. applyState repeats the formula
        // and the full-size branch holds its end value; change all three together.
        mBody->mGasAmount = 10.0f + 300.0f * mScaleAmount;
    }
    mBody->setKinematicScale(Vector2(s, s));
}

// Takes out the body alone. The rope is deflate's to remove, which has happened by the time a
// deflated balloon shrinks to nothing.
void Balloon::destroyBalloon()
{
    if (!mInflated) return;
    mWorld->removeBody(mBody.get());
    mInflated = false;
}

void Balloon::batchMe(CarDrawer* drawer, Orvane::Color fill, Orvane::Color outline, float lineWidth,
                      Orvane::PositionTextureColorVert* verts, int& vertCount, std::uint16_t* indices,
                      int& indexCount, float insideFraction, int alpha)
{
    if (drawer == nullptr) return;
    drawer->addBody(*mBody, mBody->mIndices.data(), mBody->mIndexCount, nullptr, fill, outline, lineWidth, verts,
                    vertCount, indices, indexCount, insideFraction, alpha);
    if (!mTethered) return;
    const Vector2 a = mBody->mPointMasses[kRopePoint].Position;
    const Vector2 b = mAttachBody->mPointMasses[mSpawnPoint].Position;
    const Vector2 dir = (b - a).getNormalised();
    const float screenWidth = Orvane::ScreenCoord::sScreenSize.X;
    // Turns the line width from pixels into world units: 4 pixels on an 800 pixel screen with a
    // camera 20 units wide give 0.1. A screen width of 0 gives a rope of no width instead of a
    // division by zero.
    const float w = screenWidth > 0.0f ? lineWidth / screenWidth * drawer->getCameraSize().X : 0.0f;
    const Vector2 o = Vector2(-dir.Y, dir.X) * (w * 0.5f);
    // An alpha of -1 keeps the outline's own; other values are clamped to a byte. The colour is
    // then multiplied by it: 200 at alpha 128 becomes 100.
    const int a8 = alpha == -1 ? outline.A : std::clamp(alpha, 0, 255);
    Orvane::Color c = outline;
    c.R = static_cast<std::uint8_t>(c.R * a8 / 255);
    c.G = static_cast<std::uint8_t>(c.G * a8 / 255);
    c.B = static_cast<std::uint8_t>(c.B * a8 / 255);
    c.A = static_cast<std::uint8_t>(a8);
    const Vector2 corners[4] = {a - o, a + o, b - o, b + o};
    // addBody may already have appended vertices, so the rope's indices count from here. The
    // buffers need room for 4 more vertices and 6 more indices, and vertex numbers have to fit in
    // 16 bits.
    const int v = vertCount;
    for (const Vector2& p : corners) {
        Orvane::PositionTextureColorVert& vert = verts[vertCount++];
        vert.setPosition(p.X, p.Y);
        vert.setTexCoord(0.0f, 0.0f);
        vert.setColor(c);
    }
    const int tris[6] = {v, v + 3, v + 1, v, v + 2, v + 3};
    for (int i : tris) indices[indexCount++] = static_cast<std::uint16_t>(i);
}

} // namespace Plonko
