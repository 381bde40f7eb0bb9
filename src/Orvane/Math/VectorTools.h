#pragma once

#include "Orvane/Math/Vector2.h"

namespace Orvane {

// Damped springs, orientation and rotation: the building blocks of the physics.
class VectorTools {
public:
    // Force on A of a damped spring of rest length springD between A and B.
    static Vector2 calculateSpringForce(const Vector2& posA, const Vector2& velA,
                                        const Vector2& posB, const Vector2& velB,
                                        float springD, float springK, float damping);
    // The same force from a unit direction (A - B) and distance already computed.
    static Vector2 calculateSpringForce(const Vector2& directionAB, float distAB,
                                        const Vector2& velA, const Vector2& velB,
                                        float springD, float springK, float damping);
    // A rope: pulls only, zero while the points are closer than the rest length.
    static Vector2 calculateSpringForceAllowSlack(const Vector2& posA, const Vector2& velA,
                                                  const Vector2& posB, const Vector2& velB,
                                                  float springD, float springK, float damping);
    // Collinear vectors count as counter-clockwise.
    static bool isCCW(const Vector2& a, const Vector2& b);
    // Counter-clockwise rotation by angle radians, in single precision.
    static Vector2 rotateVector(const Vector2& v, float angle);
};

} // namespace Orvane
