/*
 * Supplies the default drawing of painted car parts on top of the abstract addBody. Both helpers
 * end in that one call, so an implementation that defines addBody gets painted bodies too and
 * overrides the rounded form if it wants one.
 */
#include "Plonko/World/CarDrawer.h"

#include "Plonko/QuivoConstant.h"

namespace Plonko {

CarDrawer::~CarDrawer() = default;

void CarDrawer::addPaintedBody(QuivoPhysics::Body& body, const std::vector<std::uint16_t>& polyIndices,
                               const std::vector<Orvane::Vector2>& uvs, float lineWidth,
                               Orvane::PositionTextureColorVert* verts, int& vertCount, std::uint16_t* indices,
                               int& indexCount, float insideFraction, int alpha)
{
    // Only the pointer of uvs is passed on, without its length, so the vector needs an entry for
    // each point mass.
    addBody(body, polyIndices.data(), static_cast<int>(polyIndices.size()), uvs.data(), Orvane::Color::White,
            QuivoConstant::LineColor, lineWidth, verts, vertCount, indices, indexCount, insideFraction, alpha);
}

// The unnamed parameter is wheelY, which this plain fallback has no use for.
void CarDrawer::addRoundedPaintedBody(QuivoPhysics::Body& body, const std::vector<std::uint16_t>& polyIndices,
                                      const std::vector<Orvane::Vector2>& uvs, float, float lineWidth,
                                      Orvane::PositionTextureColorVert* verts, int& vertCount,
                                      std::uint16_t* indices, int& indexCount, float insideFraction, int alpha)
{
    addPaintedBody(body, polyIndices, uvs, lineWidth, verts, vertCount, indices, indexCount, insideFraction, alpha);
}

} // namespace Plonko
