#pragma once

#include <cstdint>
#include <vector>

#include "Orvane/Graphics/Color.h"
#include "Orvane/Graphics/PositionTextureColorVert.h"
#include "Orvane/Math/Vector2.h"

namespace QuivoPhysics {
class Body;
}

namespace Plonko {

// The body-drawing calls the car needs, set by its owner (the game's body
// drawing helper stands behind it). Every call appends to caller-owned
// arrays and advances the counts; indices are absolute 16-bit vertex numbers.
class CarDrawer {
public:
    virtual ~CarDrawer();
    // A body filled through its triangle list; uvs (one per point mass) may be null.
    virtual void addBody(QuivoPhysics::Body& body, const std::uint16_t* polyIndices, int polyIndexCount,
                         const Orvane::Vector2* uvs, const Orvane::Color& fill, const Orvane::Color& outline,
                         float outlineWidth, Orvane::PositionTextureColorVert* verts, int& vertCount,
                         std::uint16_t* indices, int& indexCount, float insideFraction, int alpha) = 0;
    // Only the outline band of a body.
    virtual void addBodyOutline(QuivoPhysics::Body& body, const Orvane::Color& color, float width,
                                Orvane::PositionTextureColorVert* verts, int& vertCount, std::uint16_t* indices,
                                int& indexCount, float insideFraction, int alpha) = 0;
    // A car part in its paint: white (so the texture shows as it is) with the ink outline.
    void addPaintedBody(QuivoPhysics::Body& body, const std::vector<std::uint16_t>& polyIndices,
                        const std::vector<Orvane::Vector2>& uvs, float lineWidth,
                        Orvane::PositionTextureColorVert* verts, int& vertCount, std::uint16_t* indices,
                        int& indexCount, float insideFraction, int alpha);
    // The chassis in its paint along its rounded outline, the tyres tucked
    // under it (`wheelY`: the wheel centres' height in the body's frame). By
    // default the painted body as it is.
    virtual void addRoundedPaintedBody(QuivoPhysics::Body& body, const std::vector<std::uint16_t>& polyIndices,
                                       const std::vector<Orvane::Vector2>& uvs, float wheelY, float lineWidth,
                                       Orvane::PositionTextureColorVert* verts, int& vertCount,
                                       std::uint16_t* indices, int& indexCount, float insideFraction, int alpha);
    // World units the camera shows across the screen (line widths are in pixels).
    virtual Orvane::Vector2 getCameraSize() const = 0;
};

} // namespace Plonko
