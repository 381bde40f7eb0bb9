#include "Orvane/Math/VectorTools.h"

namespace Orvane {

namespace {

// Unit direction from B to A and the distance; zero direction when the points coincide.
inline void springDirection(const Vector2& posA, const Vector2& posB, Vector2& direction, float& dist)
{
    direction = posA - posB;
    dist = direction.length();
    if (dist > 0.0001f) direction /= dist;
    else direction = Vector2::Zero;
}

} // namespace

Vector2 VectorTools::calculateSpringForce(const Vector2& posA, const Vector2& velA,
                                          const Vector2& posB, const Vector2& velB,
                                          float springD, float springK, float damping)
{
    Vector2 direction;
    float dist;
    springDirection(posA, posB, direction, dist);
    return calculateSpringForce(direction, dist, velA, velB, springD, springK, damping);
}

Vector2 VectorTools::calculateSpringForce(const Vector2& directionAB, float distAB,
                                          const Vector2& velA, const Vector2& velB,
                                          float springD, float springK, float damping)
{
    const float relativeSpeed = (velA - velB).dot(directionAB);
    const float magnitude = (springD - distAB) * springK - relativeSpeed * damping;
    return directionAB * magnitude;
}

Vector2 VectorTools::calculateSpringForceAllowSlack(const Vector2& posA, const Vector2& velA,
                                                    const Vector2& posB, const Vector2& velB,
                                                    float springD, float springK, float damping)
{
    Vector2 direction;
    float dist;
    springDirection(posA, posB, direction, dist);
    if (springD - dist > 0.0f) return Vector2::Zero;
    return calculateSpringForce(direction, dist, velA, velB, springD, springK, damping);
}

bool VectorTools::isCCW(const Vector2& a, const Vector2& b)
{
    return a.X * b.Y - a.Y * b.X >= 0.0f;
}

Vector2 VectorTools::rotateVector(const Vector2& v, float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return Vector2(v.X * c - v.Y * s, v.X * s + v.Y * c);
}

} // namespace Orvane
