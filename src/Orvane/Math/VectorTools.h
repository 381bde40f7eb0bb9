#pragma once

#include "Orvane/Math/Vector2.h"

// Keeps a function out of inlining and out of interprocedural constant
// propagation (see rotateVector). clang has no noipa; its builds here
// (sanitizers, fuzzing) have no link-time optimisation, so noinline does.
#if defined(__clang__)
#define ORVANE_NO_IPA [[gnu::noinline]]
#else
#define ORVANE_NO_IPA [[gnu::noipa]]
#endif

namespace Orvane {

// Degrees and radians, as the drawing code converts them (single precision).
inline constexpr float kDegreesToRadians = 0.017453292f;
inline constexpr float kRadiansToDegrees = 57.29578f;

// Damped springs, orientation and rotation: the building blocks of the physics.
// The spring forces are inline: the physics evaluates several per point mass
// every step, and a call per spring cost more than the arithmetic.
class VectorTools {
public:
    // Force on A of a damped spring of rest length springD between A and B.
    static Vector2 calculateSpringForce(const Vector2& posA, const Vector2& velA,
                                        const Vector2& posB, const Vector2& velB,
                                        float springD, float springK, float damping)
    {
        Vector2 direction;
        float dist;
        _springDirection(posA, posB, direction, dist);
        return calculateSpringForce(direction, dist, velA, velB, springD, springK, damping);
    }
    // The same force from a unit direction (A - B) and distance already computed.
    static Vector2 calculateSpringForce(const Vector2& directionAB, float distAB,
                                        const Vector2& velA, const Vector2& velB,
                                        float springD, float springK, float damping)
    {
        const float relativeSpeed = (velA - velB).dot(directionAB);
        const float magnitude = (springD - distAB) * springK - relativeSpeed * damping;
        return directionAB * magnitude;
    }
    // A rope: pulls only, zero while the points are closer than the rest length.
    static Vector2 calculateSpringForceAllowSlack(const Vector2& posA, const Vector2& velA,
                                                  const Vector2& posB, const Vector2& velB,
                                                  float springD, float springK, float damping)
    {
        Vector2 direction;
        float dist;
        _springDirection(posA, posB, direction, dist);
        if (springD - dist > 0.0f) return Vector2::Zero;
        return calculateSpringForce(direction, dist, velA, velB, springD, springK, damping);
    }
    // Collinear vectors count as counter-clockwise.
    static bool isCCW(const Vector2& a, const Vector2& b);
    // Counter-clockwise rotation by angle radians, in single precision. Kept
    // out of line, also from link-time optimisation: inlined with a constant
    // angle, the compiler would work out cos and sin itself, and its rounding
    // may differ from the C library's, so a build would change the physics.
    ORVANE_NO_IPA static Vector2 rotateVector(const Vector2& v, float angle);

private:
    // Unit direction from B to A and the distance; zero direction when the points coincide.
    static void _springDirection(const Vector2& posA, const Vector2& posB, Vector2& direction, float& dist)
    {
        direction = posA - posB;
        dist = direction.length();
        if (dist > 0.0001f) direction /= dist;
        else direction = Vector2::Zero;
    }
};

} // namespace Orvane
