#pragma once

#if defined(__SSE2__)

#include <emmintrin.h>

#include "QuivoPhysics/PointMass.h"

namespace QuivoPhysics {

// The pieces the physics' four-at-a-time paths share. Each lane does what
// the single-point code does, with the same operations in the same order,
// so that both give the same floats.
class FourLanes {
public:
    // The X (Y) coordinates of points[0] to points[3].
    static __m128 positionsX(const PointMass* points)
    {
        return _mm_setr_ps(points[0].Position.X, points[1].Position.X, points[2].Position.X, points[3].Position.X);
    }
    static __m128 positionsY(const PointMass* points)
    {
        return _mm_setr_ps(points[0].Position.Y, points[1].Position.Y, points[2].Position.Y, points[3].Position.Y);
    }
    static __m128 velocitiesX(const PointMass* points)
    {
        return _mm_setr_ps(points[0].Velocity.X, points[1].Velocity.X, points[2].Velocity.X, points[3].Velocity.X);
    }
    static __m128 velocitiesY(const PointMass* points)
    {
        return _mm_setr_ps(points[0].Velocity.Y, points[1].Velocity.Y, points[2].Velocity.Y, points[3].Velocity.Y);
    }

    // Vector2::normalise in every lane: (x, y) divided by its length where
    // that is above 1e-8, kept as it is elsewhere (a blend in place of the
    // branch). Returns the lengths.
    static __m128 normalise(__m128& x, __m128& y)
    {
        const __m128 length = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(x, x), _mm_mul_ps(y, y)));
        const __m128 inverse = _mm_div_ps(_mm_set1_ps(1.0f), length);
        const __m128 unit = _mm_cmpgt_ps(length, _mm_set1_ps(1e-8f));
        x = _mm_or_ps(_mm_and_ps(unit, _mm_mul_ps(x, inverse)), _mm_andnot_ps(unit, x));
        y = _mm_or_ps(_mm_and_ps(unit, _mm_mul_ps(y, inverse)), _mm_andnot_ps(unit, y));
        return length;
    }

    // sum += lane 0, then lane 1, 2 and 3: a running sum keeps its order.
    static void addInOrder(float& sum, __m128 lanes)
    {
        alignas(16) float values[4];
        _mm_store_ps(values, lanes);
        sum += values[0];
        sum += values[1];
        sum += values[2];
        sum += values[3];
    }
};

} // namespace QuivoPhysics

#endif
