/*
 * Runs a soft body that changes between two shapes, carries tires on spring shocks and turns
 * itself towards a wanted spin. Setup collects triangles and closes them with endPolys, and adds
 * shocks and torque values; interpolateShape then moves rest shape, shocks, torque and UVs
 * together, so that they agree on one blend. The force code writes into the Force of the point
 * masses and, for the tires, into mExtraForce, which CarTire hands on to its own points. CarTire
 * also uses the static blend and UV helpers.
 */
#include "Plonko/World/CarChassis.h"

#include <algorithm>

#include "Orvane/Graphics/Color.h"
#include "Orvane/Math/Curve.h"
#include "Orvane/Math/VectorTools.h"
#include "Plonko/QuivoConstant.h"
#include "Plonko/World/Car.h"
#include "Plonko/World/CarDrawer.h"
#include "Plonko/World/CarTire.h"

using Orvane::Vector2;
using QuivoPhysics::ClosedShape;

namespace Plonko {

namespace {
// The push that turns a body is its arm turned a little past a half turn
// clockwise: mostly a pull towards the centre, with a tangential part.
const float kTurnArmAngle = -2.617994f;
// Time in which the tilt control tries to close the whole gap between wanted and actual spin;
// dividing by it turns a speed gap into an acceleration.
const float kStep = 0.005f;
} // namespace

CarChassis::CarChassis(Car* car, QuivoPhysics::World* world, const ClosedShape& shape1, const ClosedShape& shape2,
                       float massPerPoint, float shapeK, float shapeDamp, float edgeK, float edgeDamp,
                       const Vector2& position, const Vector2& scale)
    : SpringBody(world, shape1, massPerPoint, shapeK, shapeDamp, edgeK, edgeDamp, position, 0.0f, scale, false),
      mCar(car), mShape1(shape1), mShape2(shape2), mBlend(shape1)
{
    mVelDamping = mDefaultVelDamping;
    // Points back at this object, so the chassis has to stay at the address where it was built.
    mUserData = this;
    mTag = 1;
    const std::size_t n = static_cast<std::size_t>(mPointMassCount);
    mUVs1.assign(n, Vector2::Zero);
    mUVs2.assign(n, Vector2::Zero);
    mUVs.assign(n, Vector2::Zero);
    buildUVs(Vector2(0.5f, 0.5f), Vector2(1.0f, 1.0f));
}

CarChassis::~CarChassis() = default;

// Keeps both ends for interpolateShape and also picks the current torque at once from the car's
// state, so it holds before the next blend. Without a car the first shape's value is used.
void CarChassis::setTorqueValues(float torque1, float torque2)
{
    mTorque1 = torque1;
    mTorque2 = torque2;
    mTorque = (mCar == nullptr || mCar->mTransformState == Car::TransformState_Shape1) ? torque1 : torque2;
}

void CarChassis::addPoly(int a, int b, int c)
{
    mPolyList.push_back(a);
    mPolyList.push_back(b);
    mPolyList.push_back(c);
}

// Call once after the last addPoly: it rebuilds mIndices from the collected list and then empties
// that list, so a second call with nothing added leaves no triangles. Point numbers have to fit 16
// bits.
void CarChassis::endPolys()
{
    mIndices.assign(mPolyList.size(), 0);
    for (std::size_t i = 0; i < mPolyList.size(); ++i) mIndices[i] = static_cast<std::uint16_t>(mPolyList[i]);
    mIndexCount = static_cast<int>(mPolyList.size());
    mPolyList.clear();
}

void CarChassis::addShock(int pointMass, CarTire* tire, float d1, float d2, float k1, float k2, float damp1,
                          float damp2)
{
    // The force pass uses pointMass directly as an index into mPointMasses, so it must name an
    // existing point.
    mShocks.emplace_back(pointMass, tire, d1, d2, k1, k2, damp1, damp2);
}

void CarChassis::uvsFromRegion(const ClosedShape& shape, Vector2 center, Vector2 size, std::vector<Vector2>& out)
{
    const std::vector<Vector2>& v = shape.getVertices();
    // Sized before the empty check, so out has one entry per vertex in every case.
    out.assign(v.size(), Vector2::Zero);
    if (v.empty()) return;
    Vector2 lo = v[0];
    Vector2 hi = v[0];
    for (const Vector2& p : v) {
        lo = Vector2(std::min(lo.X, p.X), std::min(lo.Y, p.Y));
        hi = Vector2(std::max(hi.X, p.X), std::max(hi.Y, p.Y));
    }
    const Vector2 shapeSize = hi - lo;
    const Vector2 shapeCentre = (lo + hi) * 0.5f;
    // A shape without width or height maps onto the region's centre line.
    const Vector2 ratio(shapeSize.X != 0.0f ? size.X / shapeSize.X : 0.0f,
                        shapeSize.Y != 0.0f ? size.Y / shapeSize.Y : 0.0f);
    for (std::size_t i = 0; i < v.size(); ++i) {
        // Y is subtracted because v grows downward. With a box from -2 to 2 in x and a region of
        // centre 0.5 and size 1, the ratio is 0.25 and x = 1 gives u = 0.75; the highest vertex
        // gets v = 0.
        out[i] = Vector2(center.X + (v[i].X - shapeCentre.X) * ratio.X, center.Y - (v[i].Y - shapeCentre.Y) * ratio.Y);
    }
}

void CarChassis::buildUVs(Vector2 center, Vector2 size)
{
    uvsFromRegion(mShape1, center, size, mUVs1);
    uvsFromRegion(mShape2, center, size, mUVs2);
    // The shown UVs go back to the first shape; in mid-change they match the blend again after the
    // next interpolateShape.
    mUVs = mUVs1;
}

void CarChassis::blendRestShape(QuivoPhysics::SpringBody& body, const ClosedShape& shape1, const ClosedShape& shape2,
                                float t, ClosedShape& scratch)
{
    const std::vector<Vector2>& a = shape1.getVertices();
    const std::vector<Vector2>& b = shape2.getVertices();
    // The smallest count keeps the loop inside all three arrays. The springs below index the new
    // shape by point mass, so both shapes still need a vertex for every point a spring names.
    const int n = std::min({body.mPointMassCount, static_cast<int>(a.size()), static_cast<int>(b.size())});
    scratch.begin();
    for (int i = 0; i < n; ++i) {
        const Vector2 v = a[i].slerp(b[i], t);
        scratch.addVertex(v);
        // The direction from the shape's own origin to the vertex, not the normal of an edge.
        body.mBaseNormals[i] = v.getNormalised();
    }
    body.mBaseShape = scratch;
    const std::vector<Vector2>& base = body.mBaseShape.getVertices();
    for (QuivoPhysics::InternalSpring& s : body.mSprings) {
        // Rest lengths must follow the new shape, or the springs would pull the body back to its
        // old size.
        s.springD = (base[s.pointMassA] - base[s.pointMassB]).length();
    }
}

void CarChassis::interpolateShape(float t)
{
    blendRestShape(*this, mShape1, mShape2, t, mBlend);
    for (SuspensionShock& shock : mShocks) shock.interpolateD(t);
    // Torque blends in a straight line: from 60 to 100 at t = 0.25 gives 70.
    mTorque = mTorque1 + (mTorque2 - mTorque1) * t;
    for (std::size_t i = 0; i < mUVs.size() && i < mUVs1.size() && i < mUVs2.size(); ++i) {
        mUVs[i] = mUVs1[i].slerp(mUVs2[i], t);
    }
}

void CarChassis::accumulateExternalForces()
{
    const Vector2 gravity = mCar != nullptr ? mCar->mGravity : QuivoConstant::PhysicsGravityVector;
    for (QuivoPhysics::PointMass& pm : mPointMasses) pm.Force += gravity * pm.Mass;

    for (SuspensionShock& shock : mShocks) {
        QuivoPhysics::PointMass& pm = mPointMasses[shock.mPointMass];
        const Vector2 f = Orvane::VectorTools::calculateSpringForce(pm.Position, pm.Velocity,
                                                                    shock.mTire->mDerivedPosition,
                                                                    shock.mTire->mDerivedVelocity, shock.mD,
                                                                    shock.mK, shock.mDamp);
        pm.Force += f;
        // The opposite force goes to the tire as a whole; its own force pass shares it out among
        // its points.
        shock.mTire->mExtraForce -= f;
    }

    // Without its curves (a ghost's chassis) the car has no tilt control.
    if (mTiltGoalOmegaCurve == nullptr || mTiltMaxForceFactorCurve == nullptr) return;
    const float goal = mTiltGoalOmegaCurve->Evaluate(mTiltInput);
    // Acceleration that would reach the goal in one step: from 1.5 to 4 rad/s it is 2.5 / 0.005 =
    // 500.
    const float need = (goal - mDerivedOmega) / kStep;
    const float limit = std::fabs(mTiltMaxForceFactorCurve->Evaluate(mTiltInput) * mTorque);
    // Negated because a positive factor on the turned arm pushes clockwise, while a positive spin
    // is counterclockwise. With a curve value of 0.5 and a torque of 60 the limit is 30, so a need
    // of 500 gives -30.
    const float f = std::clamp(-need, -limit, limit);
    if (f == 0.0f) return;
    for (QuivoPhysics::PointMass& pm : mPointMasses) {
        // The arm keeps its length, so points further from the centre are pushed harder.
        const Vector2 r = Orvane::VectorTools::rotateVector(pm.Position - mDerivedPosition, kTurnArmAngle);
        pm.Force += r * f;
    }
}

void CarChassis::batchDraw(Orvane::PositionTextureColorVert* verts, int& vertCount, std::uint16_t* indices,
                           int& indexCount, float lineWidth, float insideFraction, int alpha)
{
    if (mCar == nullptr || mCar->mDrawer == nullptr) return;
    // The wheel centres' mean height in the body's own frame: the drawn body reaches down towards it.
    float wheelY = 0.0f;
    int wheels = 0;
    for (const SuspensionShock& shock : mShocks) {
        if (shock.mTire == nullptr) continue;
        // Turning the offset back by the body's angle keeps the height meaningful when the car is
        // tilted or upside down.
        wheelY += Orvane::VectorTools::rotateVector(shock.mTire->mDerivedPosition - mDerivedPosition, -mDerivedAngle).Y;
        ++wheels;
    }
    wheelY = wheels > 0 ? wheelY / static_cast<float>(wheels) : 0.0f;
    mCar->mDrawer->addRoundedPaintedBody(*this, mIndices, mUVs, wheelY, lineWidth, verts, vertCount, indices,
                                         indexCount, insideFraction, alpha);
}

} // namespace Plonko
