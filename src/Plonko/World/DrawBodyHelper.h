#pragma once

#include "Orvane/Graphics/Color.h"
#include "Orvane/Graphics/PositionTextureColorVert.h"
#include "Orvane/Math/Vector2.h"

namespace QuivoPhysics {
class Body;
}

namespace Plonko {

class GeometryBatch;

// Turns soft bodies, bare outlines, platform tracks and paths into textured,
// coloured triangles appended to a GeometryBatch, and draws such arrays.
// Bodies and outlines take their texture coordinates from world positions
// (the fill texture repeats CameraUVScale times across the view); tracks and
// paths use 0.1 per world unit. Widths are in screen pixels. Body and outline
// colours are premultiplied by the alpha in use (`alpha`, or -1 for the
// outline colour's own alpha). Texture, blending and transform are the
// caller's. Every add function returns false (and appends nothing) when it
// refuses its input.
class DrawBodyHelper {
public:
    static Orvane::Vector2 CameraSize;       // world size of the view, (10, 7) until set
    static float CameraUVScale;              // fill repeats across the view, 3
    static Orvane::Vector2 CameraUVSize;     // texture coordinate per world unit, (10, 7) until set
    static constexpr float PathUVPerUnit = 0.1f; // texture coordinate per world unit of tracks and paths

    static void setCameraSize(Orvane::Vector2 size);

    // A body with its fill triangles (`polyIndices` name point masses, three
    // per triangle) and an outline band of `outlineWidth` pixels, of which
    // `insideFraction` lies inside the edge. 5 vertices per point, the fill
    // indices and 12 outline indices per point.
    static bool addBodyVertsAndIndices(const QuivoPhysics::Body* body, const unsigned short* polyIndices,
                                       int polyIndexCount, const Orvane::Color& fill, const Orvane::Color& outline,
                                       float outlineWidth, GeometryBatch& batch, float insideFraction, int alpha);
    // The same with the texture coordinate `uvs[i]` for every vertex of point i.
    static bool addBodyVertsAndIndices(const QuivoPhysics::Body* body, const unsigned short* polyIndices,
                                       int polyIndexCount, const Orvane::Vector2* uvs, const Orvane::Color& fill,
                                       const Orvane::Color& outline, float outlineWidth, GeometryBatch& batch,
                                       float insideFraction, int alpha);
    // A car part drawn for a CarDrawer: with its own texture coordinates
    // when uvs is given, world ones otherwise; room is kept after it for the
    // balloon's tether (4 vertices, 6 indices), which follows its body.
    static void addCarPart(const QuivoPhysics::Body* body, const unsigned short* polyIndices, int polyIndexCount,
                           const Orvane::Vector2* uvs, const Orvane::Color& fill, const Orvane::Color& outline,
                           float outlineWidth, GeometryBatch& batch, float insideFraction, int alpha);
    // The car's chassis along its rounded outline (RoundOutline; `wheelY` is
    // the wheel centres' height in the body's frame, `uvs` one per point): a
    // fan of fill from the loop's centre with the band outside, room kept for
    // the balloon's tether. A body the outline cannot be made for is drawn
    // as it is (addCarPart).
    static void addRoundedCarPart(const QuivoPhysics::Body* body, const unsigned short* polyIndices,
                                  int polyIndexCount, const Orvane::Vector2* uvs, int uvCount, float wheelY,
                                  const Orvane::Color& fill, const Orvane::Color& outline, float outlineWidth,
                                  GeometryBatch& batch, float insideFraction, int alpha);
    // Only the outline band, along the body's point-mass normals.
    static bool addBodyVertsAndIndicesOutlineOnly(const QuivoPhysics::Body* body, const Orvane::Color& color,
                                                  float width, GeometryBatch& batch, float insideFraction, int alpha);
    // Only the outline band around a closed list of points.
    static bool addBodyVertsAndIndicesOutlineOnly(const Orvane::Vector2* points, int count, const Orvane::Color& color,
                                                  float width, GeometryBatch& batch, float insideFraction, int alpha);
    // A platform's straight track: 4 vertices, 6 indices.
    static bool addPathVertsAndIndicesFromPlatform(const Orvane::Vector2& start, const Orvane::Vector2& end,
                                                   const Orvane::Color& color, float width, GeometryBatch& batch);
    // A path of `count` points as a band; a closed path also joins the last
    // point to the first. Corners are not mitred.
    static bool addPathVertsAndIndices(const Orvane::Vector2* points, int count, bool closed,
                                       const Orvane::Color& color, float width, GeometryBatch& batch);

    // Draws `indexCount` indices of the arrays as one triangle list, the
    // bound texture filtered smoothly and repeated when `tiled`, clamped to
    // its edges otherwise.
    static void flush(const Orvane::PositionTextureColorVert* verts, const unsigned short* indices, int indexCount,
                      bool tiled);

private:
    static bool _addRoundLoop(const QuivoPhysics::Body& body, const Orvane::Vector2* uvs, float wheelY,
                              const Orvane::Color& fill, const Orvane::Color& outline, float outlineWidth,
                              GeometryBatch& batch, float insideFraction, int alpha);
    static bool _addBody(const QuivoPhysics::Body* body, const unsigned short* polyIndices, int polyIndexCount,
                         const Orvane::Vector2* uvs, const Orvane::Color& fill, const Orvane::Color& outline,
                         float outlineWidth, GeometryBatch& batch, float insideFraction, int alpha);
    static bool _addOutline(const Orvane::Vector2* points, const QuivoPhysics::Body* body, int count,
                            const Orvane::Color& color, float width, GeometryBatch& batch, float insideFraction,
                            int alpha);
};

} // namespace Plonko
