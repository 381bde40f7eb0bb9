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

    mVolume = 0.0f;
    for (int i = 0; i < mPointMassCount; ++i) {
        const int prev = i == 0 ? mPointMassCount - 1 : i - 1;
        const int next = i < mPointMassCount - 1 ? i + 1 : 0;
        const Vector2& prevPos = mPointMasses[prev].Position;
        const Vector2& nextPos = mPointMasses[next].Position;
        Vector2 normal(-(nextPos.Y - prevPos.Y), nextPos.X - prevPos.X);
        normal.normalise();
        mNormalList[i] = normal;
        mVolume += 0.5f * std::fabs(mPointMasses[i].Position.X - nextPos.X) * std::fabs(normal.X) *
                   mEdgeInfo[i].length;
    }

    const float invVolume = mVolume > kMinimumVolume ? 1.0f / mVolume : 0.0f;

    for (int i = 0; i < mPointMassCount; ++i) {
        const int next = i < mPointMassCount - 1 ? i + 1 : 0;
        const float pressure = invVolume * mEdgeInfo[i].length * mGasAmount;
        mPointMasses[i].Force += mNormalList[i] * pressure;
        mPointMasses[next].Force += mNormalList[next] * pressure;
    }
}

} // namespace QuivoPhysics
