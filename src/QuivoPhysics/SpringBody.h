#pragma once

#include <vector>

#include "QuivoPhysics/Body.h"
#include "QuivoPhysics/InternalSpring.h"

namespace QuivoPhysics {

// A body held together by springs: one along every edge, any added between
// two of its point masses, and optionally shape matching that pulls the
// point masses back towards the body's shape, either the whole base shape at
// the derived frame (mode 1) or the rest angle at every corner (mode 2).
class SpringBody : public Body {
public:
    enum ShapeMatching { NoShapeMatching = 0, GlobalShapeMatching = 1, LocalShapeMatching = 2 };

    // With global shape matching.
    SpringBody(World* world, const ClosedShape& shape, float massPerPoint, float shapeSpringK,
               float shapeSpringDamp, float edgeSpringK, float edgeSpringDamp, const Orvane::Vector2& position,
               float angle, const Orvane::Vector2& scale, bool kinematic);
    // Without shape matching.
    SpringBody(World* world, const ClosedShape& shape, float massPerPoint, float edgeSpringK,
               float edgeSpringDamp, const Orvane::Vector2& position, float angle, const Orvane::Vector2& scale,
               bool kinematic);
    ~SpringBody() override = default;

    // Rest length is the points' current distance. Indices that do not name
    // a point mass of this body add nothing.
    void addInternalSpring(int pointA, int pointB, float springK, float damping);

    void accumulateInternalForces() override;

    // Edge springs first (spring i along edge i), then the added ones.
    std::vector<InternalSpring> mSprings;
    int mShapeMatchingMode = NoShapeMatching;
    float mEdgeSpringK = 0.0f;
    float mEdgeSpringDamp = 0.0f;
    float mShapeSpringK = 0.0f;
    float mShapeSpringDamp = 0.0f;

protected:
    void _buildDefaultSprings();

private:
    void _accumulateSpringForces();
    void _accumulateGlobalShapeMatching();
    // Global shape matching for a shape whose vertex count is the body's, with SSE2.
    void _matchGlobalShapeFourAtATime();
    void _accumulateLocalShapeMatching();
};

} // namespace QuivoPhysics
