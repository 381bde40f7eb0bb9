#pragma once

#include "Orvane/Graphics/Color.h"
#include "Orvane/Math/Vector2.h"
#include "QuivoPhysics/PointMass.h"

namespace QuivoPhysics {
class Body;
}

namespace Plonko {

class GeometryBatch;

// A decorative star bouncing on a damped spring below an anchor: a fixed
// point, or a body it follows. The owner steps it, draws the star picture at
// the point mass and has the spring drawn as a zig-zag band. A plain value.
class HappyStar {
public:
    // Anchored at the fixed point `position`, where the star starts.
    HappyStar(Orvane::Vector2 position, Orvane::Vector2 offset, float k, float damp);
    // Anchored to `body` (not owned; must outlive the star), starting at its derived position.
    HappyStar(QuivoPhysics::Body* body, Orvane::Vector2 offset, float k, float damp);

    // Moves the star to `position` at rest.
    void setPosition(Orvane::Vector2 position);
    // Pulls the star toward the anchor + offset (moving with the body).
    void update(float dt);
    // The spring from the anchor (without the offset) to the star:
    // 2 (mCoils + 2) vertices and 6 (mCoils + 1) indices.
    void addSpringVertsAndIndices(Orvane::Color color, float width, GeometryBatch& batch) const;

    Orvane::Vector2 getAnchorPosition() const;

    QuivoPhysics::PointMass mPointMass;          // the star, mass 1
    QuivoPhysics::Body* mAnchorBody = nullptr;
    Orvane::Vector2 mAnchor;                     // the fixed anchor
    Orvane::Vector2 mOffset;                     // the spring's rest point from the anchor
    float mSpringK;
    float mSpringDamp;
    int mCoils = 6;                              // zig-zag points of the drawn spring
    float mCoilLength = 0.4f;                    // length of one zig-zag leg
};

} // namespace Plonko
