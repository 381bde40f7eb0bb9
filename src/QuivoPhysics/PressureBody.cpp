#include "QuivoPhysics/PressureBody.h"

#include <cmath>

#include "QuivoPhysics/FourLanes.h"

using Orvane::Vector2;

namespace QuivoPhysics {

namespace {

// Below this volume (world units squared) the outline counts as collapsed and
// gets no pressure: the inverse volume would run to infinity.
const float kMinimumVolume = 1e-6f;

} // namespace

PressureBody::PressureBody(World* world, const ClosedShape& shape, float massPerPoint, float gasPressure,
                           float shapeSpringK, float shapeSpringDamp, float edgeSpringK, float edgeSpringDamp,
                           const Vector2& position, float angle, const Vector2& scale, bool kinematic)
    : SpringBody(world, shape, massPerPoint, shapeSpringK, shapeSpringDamp, edgeSpringK, edgeSpringDamp, position,
                 angle, scale, kinematic),
      mGasAmount(gasPressure), mNormalList(mPointMassCount, Vector2::Zero)
{
}

void PressureBody::accumulateInternalForces()
{
    SpringBody::accumulateInternalForces();

    // Follows a change of vertex count; allocates nothing otherwise.
    if (mNormalList.size() != mPointMasses.size()) mNormalList.assign(mPointMasses.size(), Vector2::Zero);

    // Summed in a local: a member would be stored and reloaded at every
    // point, since the stores to the normals might overwrite it.
    const int count = mPointMassCount;
    PointMass* points = mPointMasses.data();
    Vector2* normals = mNormalList.data();
    const EdgeInfo* edges = mEdgeInfo.data();
    float volume = 0.0f;
    const auto normalAndVolume = [points, normals, edges, count, &volume](int i) {
        const int prev = i == 0 ? count - 1 : i - 1;
        const int next = i < count - 1 ? i + 1 : 0;
        const Vector2& prevPos = points[prev].Position;
        const Vector2& nextPos = points[next].Position;
        Vector2 normal(-(nextPos.Y - prevPos.Y), nextPos.X - prevPos.X);
        normal.normalise();
        normals[i] = normal;
        volume += 0.5f * std::fabs(points[i].Position.X - nextPos.X) * std::fabs(normal.X) * edges[i].length;
    };
    int i = 0;
#if defined(__SSE2__)
    // Four points at a time away from the ends, every lane with the
    // operations above in their order (a blend in place of normalise's
    // branch); only the volume is summed one by one, in order.
    if (count > 5) {
        normalAndVolume(0);
        const __m128 half = _mm_set1_ps(0.5f);
        const __m128 signBit = _mm_set1_ps(-0.0f);
        for (i = 1; i + 4 < count; i += 4) {
            const PointMass* p = points + i;
            const __m128 nextX = FourLanes::positionsX(p + 1);
            const __m128 hereX = FourLanes::positionsX(p);
            __m128 nx = _mm_xor_ps(_mm_sub_ps(FourLanes::positionsY(p + 1), FourLanes::positionsY(p - 1)), signBit);
            __m128 ny = _mm_sub_ps(nextX, FourLanes::positionsX(p - 1));
            FourLanes::normalise(nx, ny);
            static_assert(sizeof(Vector2) == 2 * sizeof(float), "a vector is two floats");
            _mm_storeu_ps(&normals[i].X, _mm_unpacklo_ps(nx, ny));
            _mm_storeu_ps(&normals[i + 2].X, _mm_unpackhi_ps(nx, ny));
            const __m128 edgeLength = _mm_setr_ps(edges[i].length, edges[i + 1].length, edges[i + 2].length,
                                                  edges[i + 3].length);
            const __m128 part =
                _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(half, _mm_andnot_ps(signBit, _mm_sub_ps(hereX, nextX))),
                                      _mm_andnot_ps(signBit, nx)),
                           edgeLength);
            FourLanes::addInOrder(volume, part);
        }
    }
#endif
    for (; i < count; ++i) normalAndVolume(i);
    mVolume = volume;

    const float invVolume = volume > kMinimumVolume ? 1.0f / volume : 0.0f;
    const float gasAmount = mGasAmount;

    // Edge i pushes its two points along their normals. Point j takes edge
    // j - 1's push, then edge j's, as a walk edge by edge would give them,
    // but in one visit; point 0 takes edge 0's first and the last edge's at
    // the end.
    if (count == 0) return;
    const auto pressureOf = [edges, invVolume, gasAmount](int i) { return invVolume * edges[i].length * gasAmount; };
    float previous = pressureOf(0);
    points[0].Force += normals[0] * previous;
    for (int j = 1; j < count; ++j) {
        const float pressure = pressureOf(j);
        Vector2& force = points[j].Force;
        force += normals[j] * previous;
        force += normals[j] * pressure;
        previous = pressure;
    }
    points[0].Force += normals[0] * previous;
}

} // namespace QuivoPhysics
