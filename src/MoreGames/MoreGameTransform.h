#pragma once

#include <array>

// A 4 x 4 transform of the carousel's layers, applied to row vectors
// (p' = p * M), so that a.concat(b) first applies a, then b.
struct MoreGameTransform {
    std::array<double, 16> m{}; // row-major: m[row * 4 + column]

    static MoreGameTransform identity();
    static MoreGameTransform translation(double x, double y, double z);
    static MoreGameTransform scaling(double x, double y, double z);
    // A turn about the vertical axis (0, 1, 0) by angle radians.
    static MoreGameTransform rotationY(double angle);
    // The perspective of the container's sublayers: identity with m34 set.
    static MoreGameTransform perspective(double m34);

    MoreGameTransform concat(const MoreGameTransform& then) const;
    double at(int row, int column) const { return m[static_cast<std::size_t>(row * 4 + column)]; }
    // x, y, z, w of the point (x, y, z, 1) times this.
    std::array<double, 4> apply(double x, double y, double z) const;
    static MoreGameTransform lerp(const MoreGameTransform& a, const MoreGameTransform& b, double t);
};
