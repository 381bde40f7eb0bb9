#include "QuivoPhysics/PressureBody.h"

#include <cmath>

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
    for (int i = 0; i < count; ++i) {
        const int prev = i == 0 ? count - 1 : i - 1;
        const int next = i < count - 1 ? i + 1 : 0;
        const Vector2& prevPos = points[prev].Position;
        const Vector2& nextPos = points[next].Position;
        Vector2 normal(-(nextPos.Y - prevPos.Y), nextPos.X - prevPos.X);
        normal.normalise();
        normals[i] = normal;
        volume += 0.5f * std::fabs(points[i].Position.X - nextPos.X) * std::fabs(normal.X) * edges[i].length;
    }
    mVolume = volume;

    const float invVolume = volume > kMinimumVolume ? 1.0f / volume : 0.0f;
    const float gasAmount = mGasAmount;

    for (int i = 0; i < count; ++i) {
        const int next = i < count - 1 ? i + 1 : 0;
        const float pressure = invVolume * edges[i].length * gasAmount;
        points[i].Force += normals[i] * pressure;
        points[next].Force += normals[next] * pressure;
    }
}

} // namespace QuivoPhysics
