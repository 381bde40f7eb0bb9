/*
 * Adds the internal forces of a soft body: damped springs between its point masses and, depending
 * on the mode, a pull back towards its rest shape. Construction places the points and then joins
 * neighbours with edge springs; each force pass applies the springs first and shape matching
 * second. The pass only adds to the Force fields and moves nothing, so the order in which points
 * are visited does not change the positions it works from. It reads the cached edges and, for
 * global matching, the derived frame, so both must match the current positions beforehand.
 */
#include "QuivoPhysics/SpringBody.h"

#include <cmath>

#include "Orvane/Math/VectorTools.h"
#include "QuivoPhysics/FourLanes.h"

using Orvane::Vector2;
using Orvane::VectorTools;

namespace QuivoPhysics {

SpringBody::SpringBody(World* world, const ClosedShape& shape, float massPerPoint, float shapeSpringK,
                       float shapeSpringDamp, float edgeSpringK, float edgeSpringDamp, const Vector2& position,
                       float angle, const Vector2& scale, bool kinematic)
    : Body(world, shape, massPerPoint, position, angle, scale, kinematic)
{
    // The points must stand at their scaled places before the springs are built, since each spring
    // takes its rest length from them: an edge 2 long under a uniform scale of 1.5 gets rest
    // length 3. The edge constants must be set by then too, as they are copied into the springs.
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
    // Only the springs hold this body's shape; the shape constants are not set here because
    // neither matching pass runs in this mode.
    mShapeMatchingMode = NoShapeMatching;
    mEdgeSpringK = edgeSpringK;
    mEdgeSpringDamp = edgeSpringDamp;
    _buildDefaultSprings();
}

// The distance between the two points at the moment of the call becomes the rest length, so a
// spring added while the body is deformed keeps that deformation. An index out of range adds
// nothing. New springs go to the end of the list, behind the edge springs.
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

// Spring i joins point i to the next, the last one closing the loop to point 0. These must be the
// first springs in the list, in this order, because the force pass pairs spring s with cached edge
// s.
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
            // As unsigned, a negative index becomes a huge one, so a single comparison rejects it
            // as well.
            continue;
        }
        PointMass& a = mPointMasses[spring.pointMassA];
        PointMass& b = mPointMasses[spring.pointMassB];
        Vector2 force;
        if (s < mPointMassCount) {
            // Edge spring s: the cached edge data spare a square root.
            const EdgeInfo& edge = mEdgeInfo[s];
            // The edge direction runs from a to b while the force is worked out along b to a,
            // hence the minus sign.
            force = VectorTools::calculateSpringForce(-edge.dir, edge.length, a.Velocity, b.Velocity,
                                                      spring.springD, spring.springK, spring.damping);
        } else {
            force = VectorTools::calculateSpringForce(a.Position, a.Velocity, b.Position, b.Velocity,
                                                      spring.springD, spring.springK, spring.damping);
        }
        // Equal and opposite, so a spring adds no net force to the body.
        a.Force += force;
        b.Force -= force;
    }
}

// Each point is pulled towards its own vertex of the rest shape, placed at the derived frame, by a
// spring of rest length 0. The four-lane path needs the base shape, the placed shape and the point
// masses to agree in number, because it indexes all three together.
void SpringBody::_accumulateGlobalShapeMatching()
{
#if defined(__SSE2__)
    const std::vector<Vector2>& base = mBaseShape.getVertices();
    // A body of no points has no vertex data to address at all.
    if (mShapeSpringK > 0.0f && mPointMassCount > 0 && base.size() == mGlobalShape.size() &&
        base.size() == static_cast<std::size_t>(mPointMassCount)) {
        _matchGlobalShapeFourAtATime();
        return;
    }
#endif
    mBaseShape.transformVertices(mDerivedPosition, mDerivedAngle, mScale, mGlobalShape);
    // Tested only after the shape is placed, so mGlobalShape still follows the body when the
    // stiffness is zero.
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

#if defined(__SSE2__)
// Precondition: at least one point mass, and as many base and placed vertices as point masses; the
// caller checks this. With 10 points the lanes take 0 to 7 and the plain loop takes 8 and 9.
void SpringBody::_matchGlobalShapeFourAtATime()
{
    // The base shape placed at the derived frame as
    // ClosedShape::transformVertices places it (the same cosine and sine of
    // the same angle, the same operations in the same order), four vertices
    // at a time while their forces are worked out; the placed shape is kept
    // in mGlobalShape all the same.
    float c;
    float sine;
    _cosineAndSine(mDerivedAngle, c, sine);
    const Vector2 at = mDerivedPosition;
    const Vector2 scale = mScale;
    static_assert(sizeof(Vector2) == 2 * sizeof(float), "a vector is two floats");
    const float* locals = &mBaseShape.getVertices().data()->X;
    float* targets = &mGlobalShape.data()->X;
    const __m128 cosines = _mm_set1_ps(c);
    const __m128 sines = _mm_set1_ps(sine);
    const __m128 scaleX = _mm_set1_ps(scale.X);
    const __m128 scaleY = _mm_set1_ps(scale.Y);
    const __m128 atX = _mm_set1_ps(at.X);
    const __m128 atY = _mm_set1_ps(at.Y);
    int i = 0;
    // Four points at a time: VectorTools::calculateSpringForce written out,
    // every lane doing the same operations in the same order (a blend in
    // place of its branch), so the forces are the same to the bit.
    const __m128 springK = _mm_set1_ps(mShapeSpringK);
    const __m128 damping = _mm_set1_ps(mShapeSpringDamp);
    const __m128 shortest = _mm_set1_ps(0.0001f);
    const __m128 zero = _mm_setzero_ps();
    const __m128 one = _mm_set1_ps(1.0f);
    PointMass* points = mPointMasses.data();
    for (; i + 4 <= mPointMassCount; i += 4) {
        PointMass* p = points + i;
        const __m128 l01 = _mm_loadu_ps(locals + 2 * i);
        const __m128 l23 = _mm_loadu_ps(locals + 2 * i + 4);
        // Vertices lie in memory as x0 y0 x1 y1 and so on; the shuffles gather the four x values
        // and the four y values, and the unpacks below interleave the results again for storing.
        const __m128 x = _mm_mul_ps(_mm_shuffle_ps(l01, l23, _MM_SHUFFLE(2, 0, 2, 0)), scaleX);
        const __m128 y = _mm_mul_ps(_mm_shuffle_ps(l01, l23, _MM_SHUFFLE(3, 1, 3, 1)), scaleY);
        const __m128 tx = _mm_add_ps(_mm_sub_ps(_mm_mul_ps(cosines, x), _mm_mul_ps(sines, y)), atX);
        const __m128 ty = _mm_add_ps(_mm_add_ps(_mm_mul_ps(sines, x), _mm_mul_ps(cosines, y)), atY);
        _mm_storeu_ps(targets + 2 * i, _mm_unpacklo_ps(tx, ty));
        _mm_storeu_ps(targets + 2 * i + 4, _mm_unpackhi_ps(tx, ty));
        const __m128 px = FourLanes::positionsX(p);
        const __m128 py = FourLanes::positionsY(p);
        const __m128 vx = FourLanes::velocitiesX(p);
        const __m128 vy = FourLanes::velocitiesY(p);
        const __m128 targetVx = mKinematic ? zero : vx;
        const __m128 targetVy = mKinematic ? zero : vy;
        __m128 dx = _mm_sub_ps(px, tx);
        __m128 dy = _mm_sub_ps(py, ty);
        const __m128 dist = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)));
        const __m128 apart = _mm_cmpgt_ps(dist, shortest);
        const __m128 inverse = _mm_div_ps(one, dist);
        // The mask gives a point within 0.0001 of its target no direction and so no force. It also
        // clears the NaN that 0 times infinity yields at distance 0.
        dx = _mm_and_ps(apart, _mm_mul_ps(dx, inverse));
        dy = _mm_and_ps(apart, _mm_mul_ps(dy, inverse));
        const __m128 relativeSpeed =
            _mm_add_ps(_mm_mul_ps(_mm_sub_ps(vx, targetVx), dx), _mm_mul_ps(_mm_sub_ps(vy, targetVy), dy));
        // The rest length is 0, so the magnitude is minus distance times stiffness, less damping.
        // A dynamic point 0.5 to the right of its target with stiffness 100 gets -50 along +x, a
        // pull to the left.
        const __m128 magnitude =
            _mm_sub_ps(_mm_mul_ps(_mm_sub_ps(zero, dist), springK), _mm_mul_ps(relativeSpeed, damping));
        const __m128 fx = _mm_mul_ps(dx, magnitude);
        const __m128 fy = _mm_mul_ps(dy, magnitude);
        alignas(16) float forces[8];
        _mm_store_ps(forces, _mm_unpacklo_ps(fx, fy));
        _mm_store_ps(forces + 4, _mm_unpackhi_ps(fx, fy));
        for (int k = 0; k < 4; ++k) p[k].Force += Vector2(forces[2 * k], forces[2 * k + 1]);
    }
    for (; i < mPointMassCount; ++i) {
        const float x = locals[2 * i] * scale.X;
        const float y = locals[2 * i + 1] * scale.Y;
        mGlobalShape[i] = Vector2(c * x - sine * y + at.X, sine * x + c * y + at.Y);
        PointMass& pm = mPointMasses[i];
        const Vector2& targetVelocity = mKinematic ? Vector2::Zero : pm.Velocity;
        pm.Force += VectorTools::calculateSpringForce(pm.Position, pm.Velocity, mGlobalShape[i], targetVelocity,
                                                      0.0f, mShapeSpringK, mShapeSpringDamp);
    }
}
#endif

// Works without the derived frame: each vertex tries to restore its own rest angle by steering its
// two neighbours, keeping their present distances. A point is thus pulled once as the previous and
// once as the next neighbour, and takes the reactions as the middle one.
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
        // Two unit normals that almost cancel, as at a sharp fold, leave a sum too short to give a
        // reliable direction. The unit direction of e1 is used instead.
        if (b.lengthSquared() <= 0.1f) b = Vector2(-w1.Y, w1.X);
        else b.normalise();

        const float halfAngle = mVertexHalfAngles[i];
        // Turning the inward bisector by the half-angle either way points it at where each
        // neighbour should be. For a square corner at (0,1) between (0,0) and (1,1), the bisector
        // is (0.71,-0.71); 45 degrees clockwise gives (0,-1), which lands on (0,0), and 45 degrees
        // the other way lands on (1,1).
        const Vector2 target1 = cur.Position + VectorTools::rotateVector(b * len1, -halfAngle);
        const Vector2 target2 = cur.Position + VectorTools::rotateVector(b * len2, halfAngle);

        const Vector2& prevTargetVelocity = mKinematic ? Vector2::Zero : prev.Velocity;
        const Vector2 f1 = VectorTools::calculateSpringForce(prev.Position, prev.Velocity, target1,
                                                             prevTargetVelocity, 0.0f, mShapeSpringK,
                                                             mShapeSpringDamp) * 0.5f;
        prev.Force += f1;
        // The corner takes the opposite of what its neighbour gets, so the pair adds no net force
        // and cannot push the body along by itself.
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
