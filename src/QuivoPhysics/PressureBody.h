#pragma once

#include <vector>

#include "QuivoPhysics/SpringBody.h"

namespace QuivoPhysics {

// A spring body (with global shape matching) inflated by an internal gas
// pressure: tyres and balloons. The gas pushes along the point normals, so
// a clockwise outline (y up) is pushed outward.
class PressureBody : public SpringBody {
public:
    PressureBody(World* world, const ClosedShape& shape, float massPerPoint, float gasPressure,
                 float shapeSpringK, float shapeSpringDamp, float edgeSpringK, float edgeSpringDamp,
                 const Orvane::Vector2& position, float angle, const Orvane::Vector2& scale, bool kinematic);
    ~PressureBody() override = default;

    void accumulateInternalForces() override;

    float mVolume = 0.0f;                       // recomputed every step
    float mGasAmount = 0.0f;                    // the owner may change it between steps
    std::vector<Orvane::Vector2> mNormalList;   // one point normal per point mass
};

} // namespace QuivoPhysics
