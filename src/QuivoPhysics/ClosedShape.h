#pragma once

#include <vector>

#include "Orvane/Math/Vector2.h"
#include "Orvane/Math/VectorTools.h"

namespace QuivoPhysics {

// The outline of a body in its own coordinates: the shape the body tries to
// keep. Vertex order is point-mass order; consecutive vertices (the last
// joined back to the first) are the edges. Outlines run clockwise in y-up
// coordinates so that the edge normals (-dir.Y, dir.X) point outward.
class ClosedShape {
public:
    ClosedShape() = default;
    explicit ClosedShape(std::vector<Orvane::Vector2> vertices) : mLocalVertices(std::move(vertices)) {}

    // Empties the vertex list; a shape is built by begin, addVertex..., finish.
    void begin();
    // Appends a vertex; returns the new vertex count.
    int addVertex(const Orvane::Vector2& v);
    // With recentre, moves the vertices so that their mean lies at the origin.
    void finish(bool recentre);

    // Scaled along the shape's own axes, then rotated counter-clockwise by
    // angle (radians), then moved to position.
    std::vector<Orvane::Vector2> transformVertices(const Orvane::Vector2& position, float angle,
                                                   const Orvane::Vector2& scale) const;
    // The same, written over the first entries of out, which must already
    // hold at least one entry per vertex (it is not resized). Never inlined,
    // for the reason given at VectorTools::rotateVector.
    ORVANE_NO_IPA void transformVertices(const Orvane::Vector2& position, float angle, const Orvane::Vector2& scale,
                           std::vector<Orvane::Vector2>& out) const;

    const std::vector<Orvane::Vector2>& getVertices() const { return mLocalVertices; }
    int getVertexCount() const { return static_cast<int>(mLocalVertices.size()); }

    // Twice the signed area of an outline: positive counter-clockwise,
    // negative clockwise (y up). Computed in double precision.
    static double getSignedDoubleArea(const std::vector<Orvane::Vector2>& outline);
    // True when the outline runs clockwise (y up) and encloses some area:
    // the winding every collidable shape we author must have.
    static bool isClockwise(const std::vector<Orvane::Vector2>& outline);
    bool isClockwise() const { return isClockwise(mLocalVertices); }

private:
    std::vector<Orvane::Vector2> mLocalVertices;
};

} // namespace QuivoPhysics
