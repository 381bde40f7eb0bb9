#include "QuivoPhysics/Body.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Orvane/Math/VectorTools.h"
#include "QuivoPhysics/ArcCosine.h"
#include "QuivoPhysics/FourLanes.h"
#include "QuivoPhysics/World.h"

using Orvane::Vector2;
using Orvane::VectorTools;

namespace QuivoPhysics {

namespace {

const float kPi = 3.14159265f;
const float kTwoPi = 6.28318531f;

// AABB::expandToInclude, written out for speed: the same comparisons in the
// same order, so a NaN is skipped the same way. Its else can go: lo never
// exceeds hi, so a value below lo is never above hi. Without it the compiler
// uses min and max instructions, which keep lo and hi on a NaN as the
// branches do.
inline void includeInBox(const Vector2& p, Vector2& lo, Vector2& hi)
{
    lo.X = p.X < lo.X ? p.X : lo.X;
    hi.X = p.X > hi.X ? p.X : hi.X;
    lo.Y = p.Y < lo.Y ? p.Y : lo.Y;
    hi.Y = p.Y > hi.Y ? p.Y : hi.Y;
}

// includeInBox(p), then includeInBox(q), in one step on lo and hi instead of
// two, which shortens the chain of comparisons each waits on. The lesser of
// p and q (p on a tie) is found first, then compared with lo (lo on a tie):
// the same one of the three wins, and likewise for the greater. A NaN in q
// alone leaves p, as q would be skipped; p is never a NaN without q, which is
// p moved.
inline void includeTwoInBox(const Vector2& p, const Vector2& q, Vector2& lo, Vector2& hi)
{
    const Vector2 least(q.X < p.X ? q.X : p.X, q.Y < p.Y ? q.Y : p.Y);
    const Vector2 most(q.X > p.X ? q.X : p.X, q.Y > p.Y ? q.Y : p.Y);
    lo.X = least.X < lo.X ? least.X : lo.X;
    hi.X = most.X > hi.X ? most.X : hi.X;
    lo.Y = least.Y < lo.Y ? least.Y : lo.Y;
    hi.Y = most.Y > hi.Y ? most.Y : hi.Y;
}

// One edge's cache entry, from its first point to the next.
inline void setEdge(Body::EdgeInfo& edge, const Vector2& from, const Vector2& to)
{
    Vector2 e = to - from;
    edge.length = e.normalise();
    edge.dir = e;
}

// The cosine of the angle from the base normal b to the direction of c,
// clamped to [-1, 1], and whether that turn is counter-clockwise (collinear
// counting as such): Vector2::normalise, dot, std::clamp and
// VectorTools::isCCW written out.
inline void directionCosine(const Vector2& b, Vector2 c, float& cosine, bool& counterClockwise)
{
    c.normalise();
    cosine = std::clamp(b.dot(c), -1.0f, 1.0f);
    counterClockwise = b.cross(c) >= 0.0f;
}

// directionCosine for count points, from the centre to each point mass.
// Four at a time where the processor allows: every lane does the same
// operations in the same order as the single version (a blend stands in for
// the branch of normalise, min and max for the comparisons of clamp), so the
// results are the same to the bit.
void directionCosines(const PointMass* points, const Vector2* baseNormals, int count, const Vector2& centre,
                      float* cosines, bool* counterClockwise)
{
    int k = 0;
#if defined(__SSE2__)
    const __m128 centreX = _mm_set1_ps(centre.X);
    const __m128 centreY = _mm_set1_ps(centre.Y);
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 minusOne = _mm_set1_ps(-1.0f);
    for (; k + 4 <= count; k += 4) {
        __m128 cx = _mm_sub_ps(FourLanes::positionsX(points + k), centreX);
        __m128 cy = _mm_sub_ps(FourLanes::positionsY(points + k), centreY);
        FourLanes::normalise(cx, cy);
        // The normals of points k to k + 3 are eight floats in a row.
        static_assert(sizeof(Vector2) == 2 * sizeof(float), "a vector is two floats");
        const __m128 b01 = _mm_loadu_ps(&baseNormals[k].X);
        const __m128 b23 = _mm_loadu_ps(&baseNormals[k + 2].X);
        const __m128 bx = _mm_shuffle_ps(b01, b23, _MM_SHUFFLE(2, 0, 2, 0));
        const __m128 by = _mm_shuffle_ps(b01, b23, _MM_SHUFFLE(3, 1, 3, 1));
        const __m128 dot = _mm_add_ps(_mm_mul_ps(bx, cx), _mm_mul_ps(by, cy));
        // std::clamp is min(max(v, -1), 1): max(-1, v) keeps v unless v < -1, min(1, m) keeps m unless 1 < m.
        _mm_storeu_ps(cosines + k, _mm_min_ps(one, _mm_max_ps(minusOne, dot)));
        const __m128 cross = _mm_sub_ps(_mm_mul_ps(bx, cy), _mm_mul_ps(by, cx));
        const unsigned turns = static_cast<unsigned>(_mm_movemask_ps(_mm_cmpge_ps(cross, _mm_setzero_ps())));
        // Bit i of turns to byte i, as one store, which the four-byte read
        // of the angle sum can take straight from the store.
        static_assert(sizeof(bool) == 1, "four turns are four bytes");
        const std::uint32_t bytes = (turns * 0x00204081u) & 0x01010101u;
        std::memcpy(counterClockwise + k, &bytes, sizeof bytes);
    }
#endif
    for (; k < count; ++k) {
        directionCosine(baseNormals[k], points[k].Position - centre, cosines[k], counterClockwise[k]);
    }
}

} // namespace

Body::Body(World* world, const ClosedShape& shape, float massPerPoint, Vector2 position, float angle,
           Vector2 scale, bool kinematic)
    : mWorld(world), mScale(scale), mDerivedPosition(position), mDerivedAngle(angle), mLastAngle(angle),
      mIsStatic(massPerPoint == 0.0f), mKinematic(kinematic), mWholePosition(position), mWholeAngle(angle)
{
    mBoundaryStart.type = BodyBoundary::Begin;
    mBoundaryStart.body = this;
    mBoundaryEnd.type = BodyBoundary::End;
    mBoundaryEnd.body = this;

    setShape(shape);
    for (PointMass& pm : mPointMasses) pm.Mass = massPerPoint;

    updateAABB(0.0f, true);
    updateEdgeInfo(true);
    updateBoundaryValues(true);

    if (mWorld != nullptr) mWorld->addBody(this);
}

Body::~Body()
{
    if (mWorld != nullptr) mWorld->removeBody(this);
}

const ClosedShape& Body::getShape() const
{
    return mBaseShape;
}

void Body::setKinematicPosition(const Vector2& position)
{
    mDerivedPosition = position;
}

void Body::setKinematicAngle(float angle)
{
    mDerivedAngle = angle;
}

void Body::setKinematicScale(const Vector2& scale)
{
    mScale = scale;
}

void Body::setKinematicVelocity(const Vector2& velocity)
{
    mDerivedVelocity = velocity;
}

void Body::setKinematicOmega(float omega)
{
    mDerivedOmega = omega;
}

void Body::updateBoundaryValues(bool forceUpdate)
{
    if ((mIsStatic || mIgnoreMe) && !forceUpdate) return;
    mBoundaryStart.value = mAABB.Min.X;
    mBoundaryEnd.value = mAABB.Max.X;
}

void Body::accumulateInternalForces() {}

void Body::accumulateExternalForces() {}

void Body::setShape(ClosedShape shape)
{
    mBaseShape = std::move(shape);
    const int count = mBaseShape.getVertexCount();

    if (count != mPointMassCount) {
        mPointMasses.clear();
        mGlobalShape.assign(count, Vector2::Zero);
        mBaseNormals.assign(count, Vector2::Zero);
        mEdgeInfo.clear();

        mBaseShape.transformVertices(mDerivedPosition, mDerivedAngle, mScale, mGlobalShape);
        const std::vector<Vector2>& base = mBaseShape.getVertices();
        for (int i = 0; i < count; ++i) mBaseNormals[i] = base[i].getNormalised();

        _computeHalfAngles();

        mPointMasses.reserve(count);
        for (int i = 0; i < count; ++i) mPointMasses.emplace_back(0.0f, mGlobalShape[i]);
        mEdgeInfo.assign(count, EdgeInfo());
        // Whole groups of four: the tests read the last group whole.
        const std::size_t padded = (static_cast<std::size_t>(count) + 3) & ~std::size_t(3);
        mOutlineX.assign(padded, 0.0f);
        mOutlineY.assign(padded, 0.0f);
        mPointMassCount = count;
        // A body without points keeps 0 here, so that nothing derived from it turns into NaN.
        mInvPointMassCount = count > 0 ? 1.0f / static_cast<float>(count) : 0.0f;
    }

    updateAABB(0.0f, true);
    updateEdgeInfo(true);
    updateBoundaryValues(true);
}

void Body::_computeHalfAngles()
{
    const std::vector<Vector2>& base = mBaseShape.getVertices();
    const int count = static_cast<int>(base.size());
    mVertexHalfAngles.assign(count, 0.0f);
    for (int i = 0; i < count; ++i) {
        const Vector2& prev = base[i == 0 ? count - 1 : i - 1];
        const Vector2& next = base[i == count - 1 ? 0 : i + 1];
        const Vector2 toPrev = (prev - base[i]).getNormalised();
        const Vector2 toNext = (next - base[i]).getNormalised();
        const float d = std::clamp(toPrev.dot(toNext), -1.0f, 1.0f);
        mVertexHalfAngles[i] = static_cast<float>(0.5 * std::acos(static_cast<double>(d)));
    }
}

void Body::setPositionAngle(const Vector2& position, float angle, const Vector2& scale)
{
    mBaseShape.transformVertices(position, angle, scale, mGlobalShape);
    for (int i = 0; i < mPointMassCount; ++i) mPointMasses[i].Position = mGlobalShape[i];
    mScale = scale;
    mDerivedAngle = angle;
    mDerivedPosition = position;
    updateEdgeInfo(true);
    noteWholePose();
}

void Body::noteWholePose()
{
    // A frame that is not finite (a degenerate outline loses its angle) keeps the one before.
    if (std::isfinite(mDerivedPosition.X) && std::isfinite(mDerivedPosition.Y)) mWholePosition = mDerivedPosition;
    if (std::isfinite(mDerivedAngle)) mWholeAngle = mDerivedAngle;
}

void Body::putBackWhole()
{
    if (!std::isfinite(mScale.X) || !std::isfinite(mScale.Y)) mScale = Vector2::One;
    mDerivedVelocity = Vector2::Zero;
    mDerivedOmega = 0.0f;
    mLastAngle = mWholeAngle;
    mFrameHeld = false;
    setPositionAngle(mWholePosition, mWholeAngle, mScale);
    for (PointMass& pm : mPointMasses) {
        pm.Velocity = Vector2::Zero;
        pm.Force = Vector2::Zero;
    }
    updateAABB(0.0f, true);
    updateBoundaryValues(true);
    mPutBack = true;
}

void Body::setMassIndividual(unsigned index, float mass)
{
    if (index >= static_cast<unsigned>(mPointMassCount)) return;
    mPointMasses[index].Mass = mass;
}

void Body::setVelocity(const Vector2& velocity)
{
    for (PointMass& pm : mPointMasses) pm.Velocity = velocity;
}

void Body::addGlobalForce(const Vector2& point, const Vector2& force)
{
    const Vector2 arm = mDerivedPosition - point;
    const float torqueF = arm.X * force.Y - arm.Y * force.X;
    for (PointMass& pm : mPointMasses) {
        const Vector2 toPoint = pm.Position - mDerivedPosition;
        pm.Force += VectorTools::rotateVector(toPoint, -1.570796f) * torqueF + force;
    }
}

namespace {

// Adds the signed arcs of count points to the sum of a body's angles. The
// first point's angle (k == 0 of the first call) is the reference: angles
// on the far side of +-pi from it are brought to its side.
void addAngles(const float* arcs, const bool* counterClockwise, int count, bool first, float& referenceAngle,
               float& angleSum)
{
    // The arc with the orientation's sign; an arc that is not a number counts as none.
    const auto signedArc = [arcs, counterClockwise](int k) {
        const float a = std::isnan(arcs[k]) ? 0.0f : arcs[k];
        return counterClockwise[k] ? a : -a;
    };
    // The reference is taken once rather than tested for at every point.
    int k = 0;
    if (first && count > 0) {
        referenceAngle = signedArc(0);
        angleSum += referenceAngle;
        k = 1;
    }
#if defined(__SSE2__)
    // Four angles at a time are signed and brought to the reference's side
    // with the operations below (a mask for each branch); only the sum is
    // taken one by one, in order.
    const __m128 zero = _mm_setzero_ps();
    const __m128 signBit = _mm_set1_ps(-0.0f);
    const __m128 pi = _mm_set1_ps(kPi);
    const __m128 reference = _mm_set1_ps(referenceAngle);
    const __m128 referenceNegative = _mm_cmplt_ps(reference, zero);
    for (; k + 4 <= count; k += 4) {
        __m128 a = _mm_loadu_ps(arcs + k);
        a = _mm_andnot_ps(_mm_cmpunord_ps(a, a), a);
        static_assert(sizeof(bool) == 1, "four turns are four bytes");
        int turns;
        std::memcpy(&turns, counterClockwise + k, sizeof turns);
        const __m128i turnLanes = _mm_unpacklo_epi16(
            _mm_unpacklo_epi8(_mm_cvtsi32_si128(turns), _mm_setzero_si128()), _mm_setzero_si128());
        const __m128 clockwise = _mm_castsi128_ps(_mm_cmpeq_epi32(turnLanes, _mm_setzero_si128()));
        a = _mm_xor_ps(a, _mm_and_ps(clockwise, signBit));
        const __m128 negative = _mm_cmplt_ps(a, zero);
        const __m128 far = _mm_cmpgt_ps(_mm_andnot_ps(signBit, _mm_sub_ps(a, reference)), pi);
        const __m128 wrap = _mm_and_ps(_mm_xor_ps(negative, referenceNegative), far);
        const __m128 wrapped = _mm_or_ps(_mm_and_ps(negative, _mm_add_ps(pi, _mm_add_ps(pi, a))),
                                         _mm_andnot_ps(negative, _mm_sub_ps(_mm_sub_ps(pi, a), pi)));
        a = _mm_or_ps(_mm_and_ps(wrap, wrapped), _mm_andnot_ps(wrap, a));
        FourLanes::addInOrder(angleSum, a);
    }
#endif
    for (; k < count; ++k) {
        float a = signedArc(k);
        // Signs compared as a < 0 (a zero of either sign counts as
        // positive); only angles of opposite signs can lie more than pi apart.
        if ((a < 0.0f) != (referenceAngle < 0.0f) && std::fabs(a - referenceAngle) > kPi) {
            if (a < 0.0f) a = kPi + (kPi + a);
            else a = (kPi - a) - kPi;
        }
        angleSum += a;
    }
}

} // namespace

void Body::_deriveMeans(Vector2& position, Vector2& velocity) const
{
#if defined(__SSE2__)
    // A point's position and velocity are four floats in a row: the four
    // sums are kept in the lanes of one register, each added in point order.
    static_assert(offsetof(PointMass, Velocity) == offsetof(PointMass, Position) + 2 * sizeof(float),
                  "the velocity follows the position");
    __m128 sums = _mm_setzero_ps();
    for (const PointMass& pm : mPointMasses) sums = _mm_add_ps(sums, _mm_loadu_ps(&pm.Position.X));
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, sums);
    const Vector2 positionSum(lanes[0], lanes[1]);
    const Vector2 velocitySum(lanes[2], lanes[3]);
#else
    Vector2 positionSum = Vector2::Zero;
    Vector2 velocitySum = Vector2::Zero;
    for (const PointMass& pm : mPointMasses) {
        positionSum += pm.Position;
        velocitySum += pm.Velocity;
    }
#endif
    position = positionSum * mInvPointMassCount;
    velocity = velocitySum * mInvPointMassCount;
}

void Body::directionCosinesAhead(float* cosines, bool* counterClockwise)
{
    _deriveMeans(mHeldPosition, mHeldVelocity);
    directionCosines(mPointMasses.data(), mBaseNormals.data(), mPointMassCount, mHeldPosition, cosines,
                     counterClockwise);
}

void Body::holdDerivedFrame(const float* arcs, const bool* counterClockwise)
{
    float referenceAngle = 0.0f;
    float angleSum = 0.0f;
    addAngles(arcs, counterClockwise, mPointMassCount, true, referenceAngle, angleSum);
    mHeldAngle = angleSum * mInvPointMassCount;
    mHeldCosine = std::cos(mHeldAngle);
    mHeldSine = std::sin(mHeldAngle);
    mFrameHeld = true;
}

void Body::_cosineAndSine(float angle, float& cosine, float& sine) const
{
    // The last held angle keeps its cosine and sine after the frame is taken
    // (before any, they are those of 0).
    if (std::memcmp(&angle, &mHeldAngle, sizeof angle) == 0) {
        cosine = mHeldCosine;
        sine = mHeldSine;
        return;
    }
    cosine = std::cos(angle);
    sine = std::sin(angle);
}

void Body::derivePositionAndAngle(float elapsed)
{
    const bool held = mFrameHeld;
    mFrameHeld = false;
    if (!derivesFrame()) return;

    if (held) {
        mDerivedPosition = mHeldPosition;
        mDerivedVelocity = mHeldVelocity;
        mDerivedAngle = mHeldAngle;
    } else {
        _deriveMeans(mDerivedPosition, mDerivedVelocity);
        // Mean rotation of the point masses against the base shape, a batch
        // of points at a time: every cosine and orientation, then the arc
        // cosines, four at a time, then the angles summed in order.
        const int batchSize = 16;
        float cosines[batchSize];
        bool counterClockwise[batchSize];
        float arcs[batchSize];
        float angleSum = 0.0f;
        float referenceAngle = 0.0f;
        for (int first = 0; first < mPointMassCount; first += batchSize) {
            const int count = std::min(batchSize, mPointMassCount - first);
            directionCosines(mPointMasses.data() + first, mBaseNormals.data() + first, count, mDerivedPosition,
                             cosines, counterClockwise);
            ArcCosine::ofMany(cosines, arcs, count);
            addAngles(arcs, counterClockwise, count, first == 0, referenceAngle, angleSum);
        }
        mDerivedAngle = angleSum * mInvPointMassCount;
    }

    float change = mDerivedAngle - mLastAngle;
    if (std::fabs(change) >= kPi) {
        if (change < 0.0f) change += kTwoPi;
        else change -= kTwoPi;
    }
    // A step of no time keeps the angular velocity it had instead of dividing by zero.
    if (elapsed != 0.0f) mDerivedOmega = change / elapsed;
    mLastAngle = mDerivedAngle;
}

void Body::integrate(float elapsed)
{
    if (mIsStatic || mIgnoreMe) return;
    for (PointMass& pm : mPointMasses) pm.integrateForce(elapsed);
    mOutlineCurrent = false;
}

void Body::dampenVelocity()
{
    if (mIsStatic || mIgnoreMe) return;
    for (PointMass& pm : mPointMasses) pm.Velocity *= mVelDamping;
}

bool Body::dampenVelocityAndCheckPositions()
{
    if (mIsStatic || mIgnoreMe) return hasFinitePositions();
    // x - x is 0 for a finite x and NaN for an infinity or a NaN; a sum of
    // those stays 0 only while every coordinate is finite. No branch a point.
    const float damping = mVelDamping;
    float check = 0.0f;
    for (PointMass& pm : mPointMasses) {
        pm.Velocity *= damping;
        check += (pm.Position.X - pm.Position.X) + (pm.Position.Y - pm.Position.Y);
    }
    return check == 0.0f;
}

void Body::updateAABB(float elapsed, bool forceUpdate)
{
    if ((mIsStatic || mIgnoreMe) && !forceUpdate) return;
    if (mPointMasses.empty()) {
        mAABB.clear();
        return;
    }
    Vector2 lo = mPointMasses[0].Position;
    Vector2 hi = lo;
    for (std::size_t i = 0; i < mPointMasses.size(); ++i) {
        const PointMass& pm = mPointMasses[i];
        if (i != 0) includeInBox(pm.Position, lo, hi);
        // Moving bodies also cover where their points will be after the step.
        if (!mIsStatic) includeInBox(pm.Position + pm.Velocity * elapsed, lo, hi);
    }
    mAABB = Orvane::AABB(lo, hi);
}

void Body::updateEdgeInfo(bool forceUpdate)
{
    if ((mIsStatic || mIgnoreMe) && !forceUpdate) return;
    for (int i = 0; i < mPointMassCount; ++i) {
        const int next = i < mPointMassCount - 1 ? i + 1 : 0;
        setEdge(mEdgeInfo[i], mPointMasses[i].Position, mPointMasses[next].Position);
        mOutlineX[i] = mPointMasses[i].Position.X;
        mOutlineY[i] = mPointMasses[i].Position.Y;
    }
    mOutlineCurrent = true;
}

bool Body::integrateAndRefresh(float elapsed)
{
    if (mIsStatic || mIgnoreMe) return true;
    const int count = mPointMassCount;
    if (count == 0 || mPointMasses.size() != static_cast<std::size_t>(count) ||
        mEdgeInfo.size() != static_cast<std::size_t>(count)) {
        integrate(elapsed);
        updateAABB(elapsed, false);
        updateEdgeInfo(false);
        return hasFinitePositions();
    }
    // Point i is integrated, then taken into the box, then closes edge i - 1:
    // every value comes from the same operands as in the separate passes.
    PointMass* points = mPointMasses.data();
    EdgeInfo* edges = mEdgeInfo.data();
    float* outlineX = mOutlineX.data();
    float* outlineY = mOutlineY.data();
    points[0].integrateForce(elapsed);
    Vector2 lo = points[0].Position;
    Vector2 hi = lo;
    includeInBox(points[0].Position + points[0].Velocity * elapsed, lo, hi);
    outlineX[0] = points[0].Position.X;
    outlineY[0] = points[0].Position.Y;
    // x - x is 0 for a finite x, NaN otherwise (as in dampenVelocityAndCheckPositions).
    float check = (outlineX[0] - outlineX[0]) + (outlineY[0] - outlineY[0]);
    for (int i = 1; i < count; ++i) {
        PointMass& pm = points[i];
        pm.integrateForce(elapsed);
        includeTwoInBox(pm.Position, pm.Position + pm.Velocity * elapsed, lo, hi);
        setEdge(edges[i - 1], points[i - 1].Position, pm.Position);
        outlineX[i] = pm.Position.X;
        outlineY[i] = pm.Position.Y;
        check += (pm.Position.X - pm.Position.X) + (pm.Position.Y - pm.Position.Y);
    }
    setEdge(edges[count - 1], points[count - 1].Position, points[0].Position);
    mAABB = Orvane::AABB(lo, hi);
    mOutlineCurrent = true;
    return check == 0.0f;
}

bool Body::outlineContains(const Vector2& point) const
{
    const int count = mPointMassCount;
#if defined(__SSE2__)
    // Bit k of below is the test contains makes at point k; an edge can only
    // count where the bits of its two ends differ, so only those edges are
    // visited, in any order: the winding is a sum of whole numbers. A NaN
    // height compares false both ways, as it does there.
    if (count > 0 && count <= 64) {
        const float* xs = mOutlineX.data();
        const float* ys = mOutlineY.data();
        const __m128 height = _mm_set1_ps(point.Y);
        // The last group of four is read whole (the copy is padded); the
        // bits past the last point are dropped.
        std::uint64_t below = 0;
        for (int k = 0; k < count; k += 4) {
            const unsigned four = static_cast<unsigned>(_mm_movemask_ps(_mm_cmple_ps(_mm_loadu_ps(ys + k), height)));
            below |= static_cast<std::uint64_t>(four) << k;
        }
        const std::uint64_t all = ~std::uint64_t(0) >> (64 - count);
        below &= all;
        // Bit k of startsBelow: the test at the edge's start, point k - 1 (the last for k = 0).
        const std::uint64_t startsBelow = (below << 1) | (below >> (count - 1));
        std::uint64_t crossings = (below ^ startsBelow) & all;
        int winding = 0;
        while (crossings != 0) {
            const int end = __builtin_ctzll(crossings);
            crossings &= crossings - 1;
            const int start = end == 0 ? count - 1 : end - 1;
            const Vector2 s(xs[start], ys[start]);
            const Vector2 e(xs[end], ys[end]);
            if ((startsBelow >> end) & 1) {
                if (point.Y < e.Y && _isLeft(s, e, point) > 0.0f) ++winding;
            } else {
                if (_isLeft(s, e, point) < 0.0f) --winding;
            }
        }
        return winding != 0;
    }
#endif
    return contains(point);
}

void Body::getEdgeInfo(int edge, float& length, Vector2& dir) const
{
    length = mEdgeInfo[edge].length;
    dir = mEdgeInfo[edge].dir;
}

Vector2 Body::getEdgeNormal(int edge) const
{
    const Vector2& dir = mEdgeInfo[edge].dir;
    return Vector2(-dir.Y, dir.X);
}

Vector2 Body::getPointMassNormal(int index) const
{
    if (mPointMassCount == 0) return Vector2::Zero;
    const Vector2& prev = mEdgeInfo[index <= 0 ? mPointMassCount - 1 : index - 1].dir;
    const Vector2& cur = mEdgeInfo[index].dir;
    Vector2 n(-(prev.Y + cur.Y), prev.X + cur.X);
    n.normalise();
    return n;
}

float Body::getClosestPointOnEdge(const Vector2& point, int edge, Vector2& hitPoint, Vector2& normal,
                                  float& edgeD) const
{
    hitPoint = Vector2::Zero;
    normal = Vector2::Zero;
    edgeD = 0.0f;

    const Vector2& a = mPointMasses[edge].Position;
    const Vector2& b = mPointMasses[edge >= mPointMassCount - 1 ? 0 : edge + 1].Position;
    const Vector2& dir = mEdgeInfo[edge].dir;
    const float length = mEdgeInfo[edge].length;

    const Vector2 toPoint = point - a;
    const float x = toPoint.dot(dir);
    float distance;
    if (x <= 0.0f) {
        distance = toPoint.length();
        hitPoint = a;
        edgeD = 0.0f;
    } else if (x >= length) {
        distance = (point - b).length();
        hitPoint = b;
        edgeD = 1.0f;
    } else {
        hitPoint = a + dir * x;
        edgeD = x / length;
        distance = std::fabs(toPoint.X * dir.Y - toPoint.Y * dir.X);
    }
    normal = Vector2(-dir.Y, dir.X);
    return distance;
}

float Body::getClosestPointOnEdgeSquared(const Vector2& point, int edge, Vector2& hitPoint, Vector2& normal,
                                         float& edgeD) const
{
    hitPoint = Vector2::Zero;
    normal = Vector2::Zero;
    edgeD = 0.0f;

    const Vector2& a = mPointMasses[edge].Position;
    const Vector2& b = mPointMasses[edge >= mPointMassCount - 1 ? 0 : edge + 1].Position;
    const Vector2& dir = mEdgeInfo[edge].dir;
    const float length = mEdgeInfo[edge].length;

    const Vector2 toPoint = point - a;
    const float x = toPoint.dot(dir);
    float distance;
    if (x <= 0.0f) {
        distance = toPoint.lengthSquared();
        hitPoint = a;
        edgeD = 0.0f;
    } else if (x >= length) {
        distance = (point - b).lengthSquared();
        hitPoint = b;
        edgeD = 1.0f;
    } else {
        hitPoint = a + dir * x;
        edgeD = x / length;
        const float cross = toPoint.X * dir.Y - toPoint.Y * dir.X;
        distance = cross * cross;
    }
    normal = Vector2(-dir.Y, dir.X);
    return distance;
}

float Body::getClosestPoint(const Vector2& point, Vector2& hitPoint, Vector2& normal, int& pointA, int& pointB,
                            float& edgeD) const
{
    hitPoint = Vector2::Zero;
    normal = Vector2::Zero;
    pointA = -1;
    pointB = -1;
    edgeD = 0.0f;

    float best = 1000.0f;
    for (int i = 0; i < mPointMassCount; ++i) {
        Vector2 hit;
        Vector2 n;
        float d;
        const float distance = getClosestPointOnEdge(point, i, hit, n, d);
        if (distance < best) {
            best = distance;
            pointA = i;
            pointB = i < mPointMassCount - 1 ? i + 1 : 0;
            edgeD = d;
            normal = n;
            hitPoint = hit;
        }
    }
    return best;
}

std::vector<Vector2> Body::transformShapeVertices(const Vector2& position, float angle, const Vector2& scale)
{
    return getShape().transformVertices(position, angle, scale);
}

void Body::transformShapeVertices(const Vector2& position, float angle, const Vector2& scale,
                                  std::vector<Vector2>& out)
{
    getShape().transformVertices(position, angle, scale, out);
}

bool Body::hasFinitePositions() const
{
    for (const PointMass& pm : mPointMasses) {
        if (!std::isfinite(pm.Position.X) || !std::isfinite(pm.Position.Y)) return false;
    }
    return true;
}

} // namespace QuivoPhysics
