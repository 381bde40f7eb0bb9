#pragma once

#include <cmath>

namespace Orvane {

// A 2D vector of two floats. Plain value; used in every inner loop of the physics.
class Vector2 {
public:
    float X = 0.0f;
    float Y = 0.0f;

    static const Vector2 Zero;
    static const Vector2 One;
    static const Vector2 UnitX;
    static const Vector2 UnitY;

    constexpr Vector2() = default;
    constexpr Vector2(float x, float y) : X(x), Y(y) {}

    Vector2 operator+(const Vector2& v) const { return Vector2(X + v.X, Y + v.Y); }
    Vector2 operator-(const Vector2& v) const { return Vector2(X - v.X, Y - v.Y); }
    Vector2 operator-() const { return Vector2(-X, -Y); }
    Vector2 operator*(float s) const { return Vector2(X * s, Y * s); }
    Vector2 operator*(const Vector2& v) const { return Vector2(X * v.X, Y * v.Y); }
    Vector2& operator+=(const Vector2& v) { X += v.X; Y += v.Y; return *this; }
    Vector2& operator-=(const Vector2& v) { X -= v.X; Y -= v.Y; return *this; }
    Vector2& operator*=(float s) { X *= s; Y *= s; return *this; }
    Vector2& operator*=(const Vector2& v) { X *= v.X; Y *= v.Y; return *this; }

    // Division by a scalar multiplies by its reciprocal, computed once; no zero test.
    Vector2 operator/(float s) const { const float inv = 1.0f / s; return Vector2(X * inv, Y * inv); }
    Vector2& operator/=(float s) { const float inv = 1.0f / s; X *= inv; Y *= inv; return *this; }
    Vector2 operator/(const Vector2& v) const { return Vector2(X / v.X, Y / v.Y); }
    Vector2& operator/=(const Vector2& v) { X /= v.X; Y /= v.Y; return *this; }

    bool operator==(const Vector2& v) const { return X == v.X && Y == v.Y; }
    bool operator!=(const Vector2& v) const { return !(*this == v); }

    float dot(const Vector2& v) const { return X * v.X + Y * v.Y; }
    // The z component of the 3D cross product.
    float cross(const Vector2& v) const { return X * v.Y - Y * v.X; }
    float length() const { return std::sqrt(X * X + Y * Y); }
    float lengthSquared() const { return X * X + Y * Y; }

    // Makes the vector unit length when longer than 1e-8; returns the length it had.
    // Inline: the physics normalises every edge of every body each step.
    float normalise()
    {
        const float len = std::sqrt(X * X + Y * Y);
        if (len > 1e-8f) {
            const float inv = 1.0f / len;
            X *= inv;
            Y *= inv;
        }
        return len;
    }
    // Unit copy, same threshold as normalise.
    Vector2 getNormalised() const { Vector2 v(*this); v.normalise(); return v; }

    // this + (other - this) * t; t is not clamped.
    Vector2 lerp(const Vector2& other, float t) const;
    // Cosine-eased interpolation (not spherical): zero slope at both ends.
    Vector2 slerp(const Vector2& other, float t) const;
};

inline Vector2 operator*(float s, const Vector2& v) { return v * s; }

} // namespace Orvane
