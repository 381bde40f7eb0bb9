/*
 * Turns bodies, outlines and paths into textured triangles appended to a GeometryBatch. Each
 * builder checks its input, reserves room for its exact number of vertices and indices, and only
 * then writes, so a refused shape leaves no partial geometry behind. Indices count from the vertex
 * number at which the shape starts. Line widths come in pixels and are converted through the
 * shared camera size, so setCameraSize has to be called before building when the view changes.
 * flush sets the texture state and draws the finished arrays.
 */
#include "Plonko/World/DrawBodyHelper.h"

#include <GLES/gl.h>

#include <algorithm>

#include "Orvane/Graphics/GraphicsGL.h"
#include "Orvane/Graphics/ScreenCoord.h"
#include "Orvane/IO/Log.h"
#include "Plonko/World/GeometryBatch.h"
#include "Plonko/World/RoundOutline.h"
#include "QuivoPhysics/Body.h"

using Orvane::Color;
using Orvane::PositionTextureColorVert;
using Orvane::Vector2;

namespace Plonko {

Vector2 DrawBodyHelper::CameraSize(10.0f, 7.0f);
float DrawBodyHelper::CameraUVScale = 3.0f;
Vector2 DrawBodyHelper::CameraUVSize(10.0f, 7.0f);

namespace {

// Paths use a fixed texture scale per world unit, so their pattern keeps its world size when the
// camera zooms, unlike the UVs of cameraUV.
constexpr float kPathUVPerUnit = DrawBodyHelper::PathUVPerUnit;

// A quarter turn counterclockwise: (1, 0) becomes (0, 1). The length is kept.
Vector2 leftNormal(const Vector2& d)
{
    return Vector2(-d.Y, d.X);
}

// Screen pixels to world units across the camera's view; no screen size yet
// means nothing can be measured, so the band has no width.
float pixelsToWorld(float pixels)
{
    const float screenWidth = Orvane::ScreenCoord::sScreenSize.X;
    if (screenWidth <= 0.0f) return 0.0f;
    // With a screen 800 pixels wide and a view of 10 units, 4 pixels are 0.05 units.
    return pixels / screenWidth * DrawBodyHelper::CameraSize.X;
}

// The colours of bodies and outlines are premultiplied by the alpha in use.
Color premultiplied(const Color& c, float factor, int alpha)
{
    Color out;
    out.R = static_cast<std::uint8_t>(static_cast<float>(c.R) * factor);
    out.G = static_cast<std::uint8_t>(static_cast<float>(c.G) * factor);
    out.B = static_cast<std::uint8_t>(static_cast<float>(c.B) * factor);
    // A negative alpha means the colour keeps its own.
    out.A = alpha >= 0 ? static_cast<std::uint8_t>(alpha) : c.A;
    return out;
}

int usableAlpha(int alpha)
{
    // Only -1 stands for the colour's own alpha; -5 becomes 0 and 300 becomes 255.
    return alpha == -1 ? -1 : std::clamp(alpha, 0, 255);
}

// A filled body's colours, premultiplied by the alpha in use, and how far its
// outline band reaches inside and outside the outline, in world units.
struct BodyBand {
    Color fill;
    Color outline;
    // The two reaches add up to the full line width.
    float inner;
    float outer;
};

BodyBand bodyBand(const Color& fill, const Color& outline, float outlineWidth, float insideFraction, int alpha)
{
    alpha = usableAlpha(alpha);
    const float factor = static_cast<float>(alpha >= 0 ? alpha : outline.A) / 255.0f;
    const float w = pixelsToWorld(outlineWidth);
    return {premultiplied(fill, factor, alpha), premultiplied(outline, factor, alpha), w * insideFraction,
            w * (1.0f - insideFraction)};
}

void put(PositionTextureColorVert& v, const Vector2& p, const Vector2& uv, const Color& c)
{
    v.setPosition(p.X, p.Y);
    v.setTexCoord(uv.X, uv.Y);
    v.setColor(c);
}

// UVs taken from the world position keep the texture still in the world while a body moves across
// it.
Vector2 cameraUV(const Vector2& p)
{
    return Vector2(p.X * DrawBodyHelper::CameraUVSize.X, p.Y * DrawBodyHelper::CameraUVSize.Y);
}

// Writes without a bounds check, as does put, so the room must have been reserved first.
void addTriangle(unsigned short* indices, int& indexCount, int a, int b, int c)
{
    indices[indexCount++] = static_cast<unsigned short>(a);
    indices[indexCount++] = static_cast<unsigned short>(b);
    indices[indexCount++] = static_cast<unsigned short>(c);
}

} // namespace

// Change the camera size through here, or the UV scale no longer matches it. Both components must
// be nonzero. With a CameraUVScale of 3 and a view 10 wide, a step of 10 units moves u by 3, so
// the texture spans the view three times whatever the zoom.
void DrawBodyHelper::setCameraSize(Vector2 size)
{
    CameraSize = size;
    CameraUVSize = Vector2(CameraUVScale / size.X, CameraUVScale / size.Y);
}

bool DrawBodyHelper::addBodyVertsAndIndices(const QuivoPhysics::Body* body, const unsigned short* polyIndices,
                                            int polyIndexCount, const Color& fill, const Color& outline,
                                            float outlineWidth, GeometryBatch& batch, float insideFraction, int alpha)
{
    // The null UVs make _addBody map the texture by world position.
    return _addBody(body, polyIndices, polyIndexCount, nullptr, fill, outline, outlineWidth, batch, insideFraction,
                    alpha);
}

bool DrawBodyHelper::addBodyVertsAndIndices(const QuivoPhysics::Body* body, const unsigned short* polyIndices,
                                            int polyIndexCount, const Vector2* uvs, const Color& fill,
                                            const Color& outline, float outlineWidth, GeometryBatch& batch,
                                            float insideFraction, int alpha)
{
    // Refused here because _addBody would take null as a wish for camera mapping and draw the
    // wrong texture part without a word.
    if (uvs == nullptr) {
        Orvane::Log::error("DrawBodyHelper: a body drawn with its own texture coordinates needs them");
        return false;
    }
    return _addBody(body, polyIndices, polyIndexCount, uvs, fill, outline, outlineWidth, batch, insideFraction, alpha);
}

void DrawBodyHelper::addCarPart(const QuivoPhysics::Body* body, const unsigned short* polyIndices, int polyIndexCount,
                                const Vector2* uvs, const Color& fill, const Color& outline, float outlineWidth,
                                GeometryBatch& batch, float insideFraction, int alpha)
{
    _addBody(body, polyIndices, polyIndexCount, uvs, fill, outline, outlineWidth, batch, insideFraction, alpha);
    // Asks for room for one more quad beyond the part, whether or not the part itself was added.
    batch.makeRoom(4, 6);
}

void DrawBodyHelper::addRoundedCarPart(const QuivoPhysics::Body* body, const unsigned short* polyIndices,
                                       int polyIndexCount, const Vector2* uvs, int uvCount, float wheelY,
                                       const Color& fill, const Color& outline, float outlineWidth,
                                       GeometryBatch& batch, float insideFraction, int alpha)
{
    // The rounded form needs a UV for every point. If they are missing, or _addRoundLoop refuses,
    // the plain part is drawn instead; nothing is drawn twice, since _addRoundLoop writes nothing
    // before it returns false.
    if (body != nullptr && uvs != nullptr && uvCount >= body->mPointMassCount &&
        _addRoundLoop(*body, uvs, wheelY, fill, outline, outlineWidth, batch, insideFraction, alpha)) {
        batch.makeRoom(4, 6);
        return;
    }
    addCarPart(body, polyIndices, polyIndexCount, uvs, fill, outline, outlineWidth, batch, insideFraction, alpha);
}

bool DrawBodyHelper::_addRoundLoop(const QuivoPhysics::Body& body, const Vector2* uvs, float wheelY,
                                   const Color& fill, const Color& outline, float outlineWidth, GeometryBatch& batch,
                                   float insideFraction, int alpha)
{
    // On the stack: the steady frame allocates nothing.
    Vector2 points[RoundOutline::MaxCurvePoints];
    Vector2 loopUVs[RoundOutline::MaxCurvePoints];
    Vector2 centre;
    Vector2 centreUV;
    // Fills the arrays above with a smoothed loop of m points and gives the centre for the fan.
    const int m = RoundOutline::build(body, uvs, wheelY, points, loopUVs, centre, centreUV);
    // One centre and three vertices per loop point; one fill triangle and two band triangles per
    // point make nine indices. A loop of 40 points takes 121 vertices and 360 indices.
    if (m < 3 || !batch.makeRoom(1 + 3 * m, 9 * m)) return false;

    const BodyBand band = bodyBand(fill, outline, outlineWidth, insideFraction, alpha);

    // The band goes outwards whichever way the loop turns.
    float area = 0.0f;
    for (int i = 0; i < m; ++i) {
        const Vector2& a = points[i];
        const Vector2& b = points[(i + 1) % m];
        // Sums twice the signed area, positive for a counterclockwise loop; the unit square gives
        // 2.
        area += a.X * b.Y - b.X * a.Y;
    }
    // On a counterclockwise loop the left normal points inwards, so it is flipped; on a clockwise
    // one it already points outwards.
    const float side = area < 0.0f ? 1.0f : -1.0f;

    // Fetched after makeRoom, so these are the arrays and counts in which the room was made.
    PositionTextureColorVert* verts = batch.verts();
    unsigned short* indices = batch.indices();
    int& vertCount = batch.vertCount();
    int& indexCount = batch.indexCount();
    const int b = vertCount;
    // The centre, then for each loop point its fill vertex and the band's inner and outer edge.
    put(verts[vertCount++], centre, centreUV, band.fill);
    for (int i = 0; i < m; ++i) {
        const Vector2& p = points[i];
        const Vector2 in = (p - points[(i + m - 1) % m]).getNormalised();
        const Vector2 out = (points[(i + 1) % m] - p).getNormalised();
        // The mean direction of the two edges' normals, brought back to length 1. The band is not
        // lengthened at corners, which suits a finely rounded loop.
        const Vector2 normal = (leftNormal(in) + leftNormal(out)).getNormalised() * side;
        put(verts[vertCount++], p, loopUVs[i], band.fill);
        // All three vertices share the point's UV, so the band shows the texture as it is at the
        // edge instead of stretching it.
        put(verts[vertCount++], p - normal * band.inner, loopUVs[i], band.outline);
        put(verts[vertCount++], p + normal * band.outer, loopUVs[i], band.outline);
    }
    // The fan reaches from the centre to each pair of neighbours, with the remainder joining the
    // last point to the first. It covers the loop properly when every edge can be seen from the
    // centre.
    for (int i = 0; i < m; ++i) {
        const int v = b + 1 + 3 * i;
        const int q = b + 1 + 3 * ((i + 1) % m);
        addTriangle(indices, indexCount, b, v, q);
    }
    // A separate pass, so that the whole band comes after the whole fill in drawing order and its
    // inner part lies on top of the fill.
    for (int i = 0; i < m; ++i) {
        const int v = b + 1 + 3 * i;
        const int q = b + 1 + 3 * ((i + 1) % m);
        addTriangle(indices, indexCount, v + 1, q + 1, v + 2);
        addTriangle(indices, indexCount, v + 2, q + 1, q + 2);
    }
    return true;
}

bool DrawBodyHelper::_addBody(const QuivoPhysics::Body* body, const unsigned short* polyIndices, int polyIndexCount,
                              const Vector2* uvs, const Color& fill, const Color& outline, float outlineWidth,
                              GeometryBatch& batch, float insideFraction, int alpha)
{
    // Every check comes before makeRoom and the first write, so a false result means nothing of
    // this body was added.
    if (body == nullptr || body->mPointMassCount <= 0) return false;
    const int n = body->mPointMassCount;
    // The fill indices come from a description file: three per triangle, each
    // naming a point of this body, or the triangles would run into the outline's.
    if (polyIndexCount < 0 || polyIndexCount % 3 != 0 || (polyIndexCount > 0 && polyIndices == nullptr)) {
        Orvane::Log::errorf("DrawBodyHelper: %d fill indices do not make whole triangles", polyIndexCount);
        return false;
    }
    for (int k = 0; k < polyIndexCount; ++k) {
        if (polyIndices[k] >= n) {
            Orvane::Log::errorf("DrawBodyHelper: fill index %d names no point of a body of %d points",
                                static_cast<int>(polyIndices[k]), n);
            return false;
        }
    }
    // Each point brings five vertices and four outline triangles. A body of 8 points with 18 fill
    // indices takes 40 vertices and 18 + 96 = 114 indices.
    if (!batch.makeRoom(5 * n, polyIndexCount + 12 * n)) return false;

    const BodyBand band = bodyBand(fill, outline, outlineWidth, insideFraction, alpha);

    PositionTextureColorVert* verts = batch.verts();
    unsigned short* indices = batch.indices();
    int& vertCount = batch.vertCount();
    int& indexCount = batch.indexCount();
    const int b = vertCount;

    // Five vertices per point: the fill point, one inside the edge and three
    // outside (along the incoming edge's normal, the corner's and the outgoing
    // edge's) that round the outline's corner.
    Vector2 prev = body->getEdgeNormal(n - 1);
    for (int i = 0; i < n; ++i) {
        const Vector2& p = body->mPointMasses[static_cast<std::size_t>(i)].Position;
        const Vector2 e = body->getEdgeNormal(i);
        const Vector2 m = (e + prev).getNormalised();
        // With edge normals (1, 0) and (0, 1) and an outer reach of 1, the three outer points are
        // (1, 0), (0.71, 0.71) and (0, 1) from the corner, all on one arc.
        const Vector2 ring[5] = {p, p - m * band.inner, p + prev * band.outer, p + m * band.outer, p + e * band.outer};
        for (int r = 0; r < 5; ++r) {
            // Own UVs are the same for all five vertices of a point; camera UVs follow each
            // vertex's place.
            const Vector2 uv = uvs != nullptr ? uvs[i] : cameraUV(ring[r]);
            put(verts[vertCount++], ring[r], uv, r == 0 ? band.fill : band.outline);
        }
        prev = e;
    }

    // The fill vertex comes first in each group of five, so with b = 100 body point 3 becomes
    // vertex 115.
    for (int k = 0; k < polyIndexCount; ++k) indices[indexCount++] = static_cast<unsigned short>(b + 5 * polyIndices[k]);

    for (int i = 0; i < n; ++i) {
        const int v = b + 5 * i;
        const int q = b + 5 * ((i + 1) % n);
        // The first two triangles fill the corner's fan from the inner vertex. The other two span
        // the edge, from this point's outgoing outer vertex (v + 4) to the next point's incoming
        // one (q + 2).
        addTriangle(indices, indexCount, v + 1, v + 3, v + 2);
        addTriangle(indices, indexCount, v + 1, v + 4, v + 3);
        addTriangle(indices, indexCount, v + 1, q + 1, v + 4);
        addTriangle(indices, indexCount, v + 4, q + 1, q + 2);
    }
    return true;
}

bool DrawBodyHelper::addBodyVertsAndIndicesOutlineOnly(const QuivoPhysics::Body* body, const Color& color, float width,
                                                       GeometryBatch& batch, float insideFraction, int alpha)
{
    if (body == nullptr) return false;
    return _addOutline(nullptr, body, body->mPointMassCount, color, width, batch, insideFraction, alpha);
}

bool DrawBodyHelper::addBodyVertsAndIndicesOutlineOnly(const Vector2* points, int count, const Color& color,
                                                       float width, GeometryBatch& batch, float insideFraction,
                                                       int alpha)
{
    if (points == nullptr) return false;
    return _addOutline(points, nullptr, count, color, width, batch, insideFraction, alpha);
}

// Works on a body or on a bare list of points, the body taking precedence when given; the outline
// is closed in both cases.
bool DrawBodyHelper::_addOutline(const Vector2* points, const QuivoPhysics::Body* body, int count, const Color& color,
                                 float width, GeometryBatch& batch, float insideFraction, int alpha)
{
    if (count < 2) return false;
    if (!batch.makeRoom(2 * count, 6 * count)) return false;

    alpha = usableAlpha(alpha);
    const float factor = static_cast<float>(alpha >= 0 ? alpha : color.A) / 255.0f;
    const Color c = premultiplied(color, factor, alpha);
    const float w = pixelsToWorld(width);

    PositionTextureColorVert* verts = batch.verts();
    unsigned short* indices = batch.indices();
    int& vertCount = batch.vertCount();
    int& indexCount = batch.indexCount();
    const int b = vertCount;

    for (int i = 0; i < count; ++i) {
        Vector2 p;
        Vector2 m;
        if (body != nullptr) {
            p = body->mPointMasses[static_cast<std::size_t>(i)].Position;
            m = body->getPointMassNormal(i);
        } else {
            p = points[i];
            const Vector2 in = (p - points[(i + count - 1) % count]).getNormalised();
            const Vector2 out = (points[(i + 1) % count] - p).getNormalised();
            // Without a body the left side counts as outside, which is true for points listed
            // clockwise with y up. Here no area test corrects the other direction as in
            // _addRoundLoop, so the order of the points decides which side insideFraction means.
            m = (leftNormal(in) + leftNormal(out)).getNormalised();
        }
        const Vector2 inside = p - m * (w * insideFraction);
        const Vector2 outside = p + m * (w * (1.0f - insideFraction));
        // Each edge of the band takes the UV of its own position, so the texture runs across the
        // line undistorted.
        put(verts[vertCount++], inside, cameraUV(inside), c);
        put(verts[vertCount++], outside, cameraUV(outside), c);
    }
    for (int i = 0; i < count; ++i) {
        // The remainder joins the last pair of vertices to the first.
        const int j = (i + 1) % count;
        addTriangle(indices, indexCount, b + 2 * i, b + 2 * j, b + 2 * i + 1);
        addTriangle(indices, indexCount, b + 2 * i + 1, b + 2 * j, b + 2 * j + 1);
    }
    return true;
}

bool DrawBodyHelper::addPathVertsAndIndicesFromPlatform(const Vector2& start, const Vector2& end, const Color& color,
                                                        float width, GeometryBatch& batch)
{
    if (!batch.makeRoom(4, 6)) return false;
    // Half the width goes to each side of the line.
    const float h = pixelsToWorld(width) * 0.5f;
    const Vector2 o = leftNormal((end - start).getNormalised()) * h;

    PositionTextureColorVert* verts = batch.verts();
    int& vertCount = batch.vertCount();
    const int b = vertCount;
    for (const Vector2& p : {start + o, start - o, end + o, end - o}) {
        // The colour goes in as given; unlike body colours it is not multiplied by alpha here.
        put(verts[vertCount++], p, p * kPathUVPerUnit, color);
    }
    addTriangle(batch.indices(), batch.indexCount(), b, b + 2, b + 3);
    addTriangle(batch.indices(), batch.indexCount(), b, b + 3, b + 1);
    return true;
}

bool DrawBodyHelper::addPathVertsAndIndices(const Vector2* points, int count, bool closed, const Color& color,
                                            float width, GeometryBatch& batch)
{
    if (points == nullptr || count < 2) return false;
    // A closed path has one more segment, back to its first point. Four points give 4 segments
    // with 10 vertices when closed, and 3 segments with 8 vertices when open.
    const int segments = closed ? count : count - 1;
    if (!batch.makeRoom(2 * (segments + 1), 6 * segments)) return false;
    const float h = pixelsToWorld(width) * 0.5f;

    PositionTextureColorVert* verts = batch.verts();
    int& vertCount = batch.vertCount();
    const int b = vertCount;
    // Adds the left and right vertex of the band at one point. Neighbouring segments share such a
    // pair, so the band has no gaps at bends.
    auto addPair = [&](const Vector2& p, const Vector2& o) {
        put(verts[vertCount++], p + o, (p + o) * kPathUVPerUnit, color);
        put(verts[vertCount++], p - o, (p - o) * kPathUVPerUnit, color);
    };
    // Each point takes its outgoing segment's side offset; the band's end
    // repeats the last segment's.
    for (int s = 0; s < segments; ++s) {
        const Vector2& p = points[s];
        const Vector2& next = points[(s + 1) % count];
        const Vector2 o = leftNormal((next - p).getNormalised()) * h;
        addPair(p, o);
        // A closed path ends with a new pair at its first point instead of reusing the opening
        // pair, because that one is offset for the first segment.
        if (s == segments - 1) addPair(next, o);
    }
    for (int s = 0; s < segments; ++s) {
        // Two vertices per pair: segment s uses its own pair (v, v + 1) and the following one (v +
        // 2, v + 3).
        const int v = b + 2 * s;
        addTriangle(batch.indices(), batch.indexCount(), v, v + 2, v + 3);
        addTriangle(batch.indices(), batch.indexCount(), v, v + 3, v + 1);
    }
    return true;
}

// Names no texture itself, so the wanted one must be bound beforehand. Empty input returns early
// and leaves the texture state as it was.
void DrawBodyHelper::flush(const PositionTextureColorVert* verts, const unsigned short* indices, int indexCount,
                           bool tiled)
{
    if (verts == nullptr || indices == nullptr || indexCount <= 0) return;
    Orvane::GraphicsGL::setLinearFilters();
    // Tiled drawing repeats the texture for UVs beyond 0 to 1, which camera and path mapping
    // produce; otherwise the border texels are held, so the opposite edge does not bleed in.
    const unsigned wrap = tiled ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    Orvane::GraphicsGL::setTextureWrap(wrap, wrap, false);
    Orvane::GraphicsGL::drawVertexTriangles(verts, indices, indexCount);
}

} // namespace Plonko
