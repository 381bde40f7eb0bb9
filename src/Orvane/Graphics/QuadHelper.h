#pragma once

#include "Orvane/Graphics/Color.h"
#include "Orvane/Graphics/Rect.h"
#include "Orvane/Math/Vector2.h"

namespace Orvane {

// Draws one quad at once, outside any batch: a unit square scaled to size,
// turned by angle (degrees, counter-clockwise) about its centre. Colours are
// premultiplied; blending is (ONE, ONE_MINUS_SRC_ALPHA). The client arrays are
// left enabled after the draw.
class QuadHelper {
public:
    static void drawQuadColored(const Vector2& centre, float angle, const Vector2& size, const Color& color);
    // Whatever texture is bound, whole texture.
    static void drawQuad(const Vector2& centre, float angle, const Vector2& size, const Color& color);
    static void drawQuad(unsigned texture, const Vector2& centre, float angle, const Vector2& size,
                         const Color& color);
    // The texture rectangle uv (its y + h lands on the quad's lower edge) with
    // the given wrap modes, set with force on the texture.
    static void drawQuad(unsigned texture, const Vector2& centre, float angle, const Vector2& size,
                         const Rect& uv, unsigned wrapU, unsigned wrapV, const Color& color);
    static void drawQuad(unsigned texture, const Vector2& centre, float angle, const Vector2& size,
                         const Rect& uv, const Color& color, unsigned wrap);
    // The same in white with blending off, for a texture without alpha (a
    // full-screen background): the rasteriser then never reads what lies under it.
    // The texture environment is MODULATE again afterwards.
    static void drawOpaqueQuad(unsigned texture, const Vector2& centre, float angle, const Vector2& size,
                               const Rect& uv, unsigned wrap);

private:
    static void _drawTextured(unsigned texture, const Vector2& centre, float angle, const Vector2& size,
                              const Rect& uv, unsigned wrapU, unsigned wrapV, const Color& color, bool blend);
    // texCoords nullptr: untextured.
    static void _draw(const Vector2& centre, float angle, const Vector2& size, const Vector2* texCoords);

    // Unit square around the origin in triangle-strip order.
    static const Vector2 mVerts[4];
    // The whole texture, V running opposite to Y.
    static const Vector2 mTexCoords[4];
    static Vector2 mCustomTexCoords[4];
    static Color mColors[4];
};

} // namespace Orvane
