/*
 * Simulates a gas-filled ring that is driven by pushing its points around the centre and can cling
 * to a body it touches. stickTo chooses the held body, and the force pass first updates that hold,
 * then adds gravity if nothing is held, then drive or braking, then the shock forces the chassis
 * left in mExtraForce. interpolatePressure moves shape, springs, gas, torque and spin limit to the
 * same blend, using the chassis's static helpers.
 */
#include "Plonko/World/CarTire.h"

#include <algorithm>
#include <cmath>

#include "Orvane/Graphics/Color.h"
#include "Orvane/Math/VectorTools.h"
#include "Plonko/QuivoConstant.h"
#include "Plonko/World/Car.h"
#include "Plonko/World/CarChassis.h"
#include "Plonko/World/CarDrawer.h"

using Orvane::Vector2;
using QuivoPhysics::Body;
using QuivoPhysics::ClosedShape;

namespace Plonko {

namespace {
const float kTireTurnArmAngle = -2.617994f;   // see CarChassis
// Turns the spin into the distance the sticky anchor slides in one force pass.
const float kTireStep = 0.005f;

float signOf(float v)
{
    return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f);
}

// A fan around point 0: five points give (2,0,1), (3,0,2), (4,0,3). Fewer than three points give
// no triangles.
std::vector<std::uint16_t> fanIndices(int n)
{
    std::vector<std::uint16_t> out;
    for (int i = 1; i <= n - 2; ++i) {
        out.push_back(static_cast<std::uint16_t>(i + 1));
        out.push_back(0);
        out.push_back(static_cast<std::uint16_t>(i));
    }
    return out;
}
} // namespace

CarTire::CarTire(Car* car, QuivoPhysics::World* world, const ClosedShape& shape1, const ClosedShape& shape2,
                 float drive, float massPerPoint, float pressure1, float pressure2, float shapeK, float shapeDamp,
                 float edgeK1, float edgeDamp1, float edgeK2, float edgeDamp2, float torque1, float torque2,
                 float maxOmega1, float maxOmega2, const Vector2& position)
    : PressureBody(world, shape1, massPerPoint, pressure1, shapeK, shapeDamp, edgeK1, edgeDamp1, position, 0.0f,
                   Vector2(1.0f, 1.0f), false),
      mCar(car), mShape1(shape1), mShape2(shape2), mPressure1(pressure1), mPressure2(pressure2), mEdgeK1(edgeK1),
      mEdgeK2(edgeK2), mEdgeDamp1(edgeDamp1), mEdgeDamp2(edgeDamp2), mTorque1(torque1), mTorque2(torque2),
      mTorque(torque1), mMaxOmega1(maxOmega1), mMaxOmega2(maxOmega2), mMaxOmega(maxOmega1), mDrive(drive),
      mBlend(shape1)
{
    mVelDamping = mDefaultVelDamping;
    mTag = 2;
    mUserData = this;
    mGasAmount = pressure1;
    mIndices = fanIndices(mPointMassCount);
    mIndexCount = static_cast<int>(mIndices.size());
    buildUVs(Vector2(0.5f, 0.5f), Vector2(1.0f, 1.0f));
}

CarTire::~CarTire() = default;

void CarTire::buildUVs(Vector2 center, Vector2 size)
{
    // Measured on the current rest shape and fitted to its box, so the tire's size drops out;
    // interpolatePressure leaves these UVs alone.
    CarChassis::uvsFromRegion(mBaseShape, center, size, mUVs);
}

void CarTire::interpolatePressure(float t)
{
    CarChassis::blendRestShape(*this, mShape1, mShape2, t, mBlend);
    const float k = mEdgeK1 + (mEdgeK2 - mEdgeK1) * t;
    const float damp = mEdgeDamp1 + (mEdgeDamp2 - mEdgeDamp1) * t;
    // blendRestShape has already set the rest lengths; here every spring, not just those along the
    // edge, gets the blended stiffness and damping.
    for (QuivoPhysics::InternalSpring& s : mSprings) {
        s.springK = k;
        s.damping = damp;
    }
    mGasAmount = mPressure1 + (mPressure2 - mPressure1) * t;
    mTorque = mTorque1 + (mTorque2 - mTorque1) * t;
    // The force pass divides by this limit, so both ends must be above 0.
    mMaxOmega = mMaxOmega1 + (mMaxOmega2 - mMaxOmega1) * t;
}

void CarTire::stickTo(Body* body)
{
    // Letting go, or taking hold when nothing is held, needs no choice between two bodies.
    if (body == nullptr || mStuckBody == nullptr) {
        mStuckBody = body;
        return;
    }
    Vector2 a, b, normal;
    int s0 = 0, s1 = 0;
    float f = 0.0f;
    mStuckBody->getClosestPoint(mDerivedPosition, a, normal, s0, s1, f);
    body->getClosestPoint(mDerivedPosition, b, normal, s0, s1, f);
    // Tells on which side of the present contact the new one lies: 1 is counterclockwise as seen
    // from the tire's centre. With the floor held below and a wall touched on the right, it is 1.
    const float w = Orvane::VectorTools::isCCW(a - mDerivedPosition, b - mDerivedPosition) ? 1.0f : -1.0f;
    const float s = signOf(mSpinInput);
    const float o = signOf(mDerivedOmega);
    bool take = true;
    // Positive input turns the tire clockwise, which rolls it right along a floor, so the wall on
    // the right (1) is taken and one on the left (-1) is not.
    if (std::fabs(mSpinInput) > 0.1f) take = (s == w);
    else if (std::fabs(mDerivedOmega) > 1.8f) take = (w != o);
    if (take) mStuckBody = body;
}

Vector2 CarTire::_slideAnchor(Vector2 p, int& edgeStart, int& edgeEnd, float& fraction, float d) const
{
    const std::vector<QuivoPhysics::PointMass>& pms = mStuckBody->mPointMasses;
    const int n = mStuckBody->mPointMassCount;
    float left = std::fabs(d);
    // Every edge is passed at most once per lap; a lap of edges without length ends the walk.
    for (int guard = 0; left > 0.0f && guard <= n + 1; ++guard) {
        const Vector2 start = pms[edgeStart].Position;
        const Vector2 end = pms[edgeEnd].Position;
        Vector2 dir = end - start;
        const float length = dir.length();
        if (length > 0.0f) dir /= length;
        if (d > 0.0f) {
            // Distance left on this edge in the walking direction. On an edge of length 2 at
            // fraction 0.75 it is 0.5, so a slide of 0.7 goes to the corner and carries 0.2 into
            // the next edge.
            const float room = (1.0f - fraction) * length;
            if (left < room) {
                p += dir * left;
                fraction += length > 0.0f ? left / length : 0.0f;
                return p;
            }
            p = end;
            left -= room;
            edgeStart = edgeEnd;
            edgeEnd = (edgeEnd + 1) % n;
            fraction = 0.0f;
        } else {
            const float room = fraction * length;
            if (left < room) {
                p -= dir * left;
                fraction -= length > 0.0f ? left / length : 0.0f;
                return p;
            }
            p = start;
            left -= room;
            edgeEnd = edgeStart;
            edgeStart = (edgeStart - 1 + n) % n;
            // Walking backwards enters the previous edge at its far end.
            fraction = 1.0f;
        }
    }
    return p;
}

void CarTire::_applySticky(bool& letGo)
{
    Vector2 p, normal;
    int e0 = -1, e1 = -1;
    float f = 0.0f;
    mStuckBody->getClosestPoint(mDerivedPosition, p, normal, e0, e1, f);
    if (e0 < 0 || e1 < 0) {
        // Nothing of the held body within reach.
        mStuckBody = nullptr;
        letGo = true;
        return;
    }
    int slideStart = e0;
    int slideEnd = e1;
    float slideFraction = f;
    // The anchor moves only under drive input; a freely spinning tire keeps the closest point. A
    // spin of 8 with full input moves it 8 * 0.005 = 0.04 units, forward for positive input.
    const float d = std::fabs(mDerivedOmega) * mSpinInput * kTireStep;
    if (d != 0.0f) p = _slideAnchor(p, slideStart, slideEnd, slideFraction, d);

    const float dist = (p - mDerivedPosition).length();
    const float width = mAABB.Max.X - mAABB.Min.X;
    // Distances scale with the tire's present width. With the default factors a width of 1 gives a
    // rest length of 0.4, a fade from 0.8 and a release past 1.2.
    const float rest = width * mStickyDistFactor;
    const float far = rest * mStickyDistMaxFactor;
    const float near = rest * mStickyDistMinFactor;
    Vector2 force = Orvane::VectorTools::calculateSpringForce(mDerivedPosition, mDerivedVelocity, p,
                                                              mStuckBody->mDerivedVelocity, rest, mStickySpringK,
                                                              mStickySpringDamp);
    if (dist > far) {
        mStuckBody = nullptr;
        letGo = true;
        return;
    }
    // Fades in a straight line from full force at near to none at far, so the release comes
    // without a jerk; with the numbers above, a distance of 1.0 leaves half.
    if (dist > near && far > near) force *= 1.0f - (dist - near) / (far - near);
    if (!mStuckBody->mIsStatic) {
        mStuckBody->mPointMasses[slideStart].Force -= force * (1.0f - f);
        mStuckBody->mPointMasses[e1].Force -= force * f;
    }
    // Split evenly, so the points together receive the whole force once.
    const Vector2 share = force * mInvPointMassCount;
    for (QuivoPhysics::PointMass& pm : mPointMasses) pm.Force += share;
}

void CarTire::accumulateExternalForces()
{
    bool letGo = false;
    if (mStuckBody != nullptr) _applySticky(letGo);

    // Must follow the sticky step, which can drop the body: a tire that has just let go then gets
    // its weight in the same pass. While it holds on it has none, which lets it cling to walls and
    // ceilings.
    if (mStuckBody == nullptr) {
        const Vector2 gravity = mCar != nullptr ? mCar->mGravity : QuivoConstant::PhysicsGravityVector;
        for (QuivoPhysics::PointMass& pm : mPointMasses) pm.Force += gravity * pm.Mass;
    }

    float torque = mSpinInput * mTorque;
    // Without drive the tire brakes itself: a positive torque pushes clockwise, against a positive
    // spin. A spin of 1 gives 12, and from 2.5 on it stays at 30.
    if (torque == 0.0f) torque = std::clamp(12.0f * mDerivedOmega, -30.0f, 30.0f);
    const float target = mDerivedOmega > 0.0f ? mMaxOmega : -mMaxOmega;
    // The push weakens as the spin nears its limit: with a limit of 10, a standing tire gets the
    // full torque and a spin of 4 gets 0.6 of it.
    const float k = std::fabs(target - mDerivedOmega) / mMaxOmega;
    const float push = k * torque;
    if (push != 0.0f) {
        for (QuivoPhysics::PointMass& pm : mPointMasses) {
            pm.Force += Orvane::VectorTools::rotateVector(pm.Position - mDerivedPosition, kTireTurnArmAngle) * push;
        }
    }

    mExtraForce *= mInvPointMassCount;
    for (QuivoPhysics::PointMass& pm : mPointMasses) pm.Force += mExtraForce;
}

void CarTire::batchDraw(Orvane::PositionTextureColorVert* verts, int& vertCount, std::uint16_t* indices,
                        int& indexCount, float lineWidth, float insideFraction, int alpha)
{
    if (mCar == nullptr || mCar->mDrawer == nullptr) return;
    mCar->mDrawer->addPaintedBody(*this, mIndices, mUVs, lineWidth, verts, vertCount, indices, indexCount,
                                  insideFraction, alpha);
}

} // namespace Plonko
