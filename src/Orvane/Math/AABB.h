#pragma once

#include "Orvane/Math/Vector2.h"

namespace Orvane {

// Axis-aligned box. Validity is 0 for an empty box, 1 once it holds a point.
class AABB {
public:
    Vector2 Min;
    Vector2 Max;
    int Validity = 0;

    AABB() = default;
    AABB(const Vector2& min, const Vector2& max) : Min(min), Max(max), Validity(1) {}
    // The box of the size centred on the point; a negative size (a picture
    // drawn flipped) spans the same box.
    static AABB around(const Vector2& centre, const Vector2& size);

    void clear();
    void expandToInclude(const Vector2& p);
    // Adds both corners of the other box; its Validity is not consulted.
    void expandToInclude(const AABB& other);
    bool contains(const Vector2& p) const;
    // Touching boxes intersect; neither box's Validity is tested.
    bool intersects(const AABB& other) const;
    Vector2 getCenter() const;
    Vector2 getSize() const { return Max - Min; }
    bool isValid() const { return Validity == 1; }
};

} // namespace Orvane
