#include "QuivoPhysics/SpringBody.h"

#include "Orvane/Math/VectorTools.h"

using Orvane::Vector2;
using Orvane::VectorTools;

namespace QuivoPhysics {

SpringBody::SpringBody(World* world, const ClosedShape& shape, float massPerPoint, float shapeSpringK,
                       float shapeSpringDamp, float edgeSpringK, float edgeSpringDamp, const Vector2& position,
                       float angle, const Vector2& scale, bool kinematic)
    : Body(world, shape, massPerPoint, position, angle, scale, kinematic)
{
    setPositionAngle(position, angle, scale);
    mShapeMatchingMode = GlobalShapeMatching;
    mEdgeSpringK = edgeSpringK;
    mEdgeSpringDamp = edgeSpringDamp;
    mShapeSpringK = shapeSpringK;
    mShapeSpringDamp = shapeSpringDamp;
    _buildDefaultSprings();
}

SpringBody::SpringBody(World* world, const ClosedShape& shape, float massPerPoint, float edgeSpringK,
                       float edgeSpringDamp, const Vector2& position, float angle, const Vector2& scale,
                       bool kinematic)
    : Body(world, shape, massPerPoint, position, angle, scale, kinematic)
{
    setPositionAngle(position, angle, scale);
    mShapeMatchingMode = NoShapeMatching;
    mEdgeSpringK = edgeSpringK;
    mEdgeSpringDamp = edgeSpringDamp;
    _buildDefaultSprings();
}

void SpringBody::addInternalSpring(int pointA, int pointB, float springK, float damping)
{
    if (pointA < 0 || pointA >= mPointMassCount || pointB < 0 || pointB >= mPointMassCount) return;
    InternalSpring s;
    s.pointMassA = pointA;
    s.pointMassB = pointB;
    s.springD = (mPointMasses[pointA].Position - mPointMasses[pointB].Position).length();
    s.springK = springK;
    s.damping = damping;
    mSprings.push_back(s);
}

void SpringBody::_buildDefaultSprings()
{
    for (int i = 0; i < mPointMassCount; ++i) {
        addInternalSpring(i, i < mPointMassCount - 1 ? i + 1 : 0, mEdgeSpringK, mEdgeSpringDamp);
    }
}

void SpringBody::accumulateInternalForces()
{
    _accumulateSpringForces();
    if (mShapeMatchingMode == GlobalShapeMatching) _accumulateGlobalShapeMatching();
    else if (mShapeMatchingMode == LocalShapeMatching) _accumulateLocalShapeMatching();
}

void SpringBody::_accumulateSpringForces()
{
    const int springCount = static_cast<int>(mSprings.size());
    for (int s = 0; s < springCount; ++s) {
        const InternalSpring& spring = mSprings[s];
        // A body whose vertex count changed after its springs were built keeps
        // only the springs that still join two of its point masses.
        if (static_cast<unsigned>(spring.pointMassA) >= static_cast<unsigned>(mPointMassCount) ||
            static_cast<unsigned>(spring.pointMassB) >= static_cast<unsigned>(mPointMassCount)) {
            continue;
        }
        PointMass& a = mPointMasses[spring.pointMassA];
        PointMass& b = mPointMasses[spring.pointMassB];
        Vector2 force;
        if (s < mPointMassCount) {
            // Edge spring s: the cached edge data spare a square root.
            const EdgeInfo& edge = mEdgeInfo[s];
            force = VectorTools::calculateSpringForce(-edge.dir, edge.length, a.Velocity, b.Velocity,
                                                      spring.springD, spring.springK, spring.damping);
        } else {
            force = VectorTools::calculateSpringForce(a.Position, a.Velocity, b.Position, b.Velocity,
                                                      spring.springD, spring.springK, spring.damping);
        }
        a.Force += force;
        b.Force -= force;
    }
}

void SpringBody::_accumulateGlobalShapeMatching()
{
    mBaseShape.transformVertices(mDerivedPosition, mDerivedAngle, mScale, mGlobalShape);
    if (!(mShapeSpringK > 0.0f)) return;
    for (int i = 0; i < mPointMassCount; ++i) {
        PointMass& pm = mPointMasses[i];
        // A dynamic body's target moves with the point (no damping); a
        // kinematic body's target stands still, which drags the body along.
        const Vector2& targetVelocity = mKinematic ? Vector2::Zero : pm.Velocity;
        pm.Force += VectorTools::calculateSpringForce(pm.Position, pm.Velocity, mGlobalShape[i], targetVelocity,
                                                      0.0f, mShapeSpringK, mShapeSpringDamp);
    }
}

void SpringBody::_accumulateLocalShapeMatching()
{
    for (int i = 0; i < mPointMassCount; ++i) {
        PointMass& prev = mPointMasses[i == 0 ? mPointMassCount - 1 : i - 1];
        PointMass& cur = mPointMasses[i];
        PointMass& next = mPointMasses[i < mPointMassCount - 1 ? i + 1 : 0];

        // Inward normals of the two edges meeting here; an edge of (almost)
        // no length has none rather than a NaN one.
        const Vector2 e1 = cur.Position - prev.Position;
        const float len1 = e1.length();
        const Vector2 w1 = len1 > 1e-8f ? Vector2(e1.Y, -e1.X) / len1 : Vector2::Zero;
        const Vector2 e2 = next.Position - cur.Position;
        const float len2 = e2.length();
        const Vector2 w2 = len2 > 1e-8f ? Vector2(e2.Y, -e2.X) / len2 : Vector2::Zero;

        Vector2 b = w1 + w2;
        if (b.lengthSquared() <= 0.1f) b = Vector2(-w1.Y, w1.X);
        else b.normalise();

        const float halfAngle = mVertexHalfAngles[i];
        const Vector2 target1 = cur.Position + VectorTools::rotateVector(b * len1, -halfAngle);
        const Vector2 target2 = cur.Position + VectorTools::rotateVector(b * len2, halfAngle);

        const Vector2& prevTargetVelocity = mKinematic ? Vector2::Zero : prev.Velocity;
        const Vector2 f1 = VectorTools::calculateSpringForce(prev.Position, prev.Velocity, target1,
                                                             prevTargetVelocity, 0.0f, mShapeSpringK,
                                                             mShapeSpringDamp) * 0.5f;
        prev.Force += f1;
        cur.Force -= f1;

        const Vector2& nextTargetVelocity = mKinematic ? Vector2::Zero : next.Velocity;
        const Vector2 f2 = VectorTools::calculateSpringForce(next.Position, next.Velocity, target2,
                                                             nextTargetVelocity, 0.0f, mShapeSpringK,
                                                             mShapeSpringDamp) * 0.5f;
        next.Force += f2;
        cur.Force -= f2;
    }
}

} // namespace QuivoPhysics
