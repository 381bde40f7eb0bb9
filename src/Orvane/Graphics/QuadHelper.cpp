/*
 * Draws single quads straight through GL client arrays, one draw call for each quad. The public
 * calls fill the shared colour array, and for part of a texture the shared coordinate array too,
 * set blending and texturing through GraphicsGL, and end in _draw, which places a unit square with
 * the matrix stack. GL is handed pointers and the arrays stay enabled afterwards, so the data sits
 * in statics that outlast the call. Each call overwrites those statics, so calls must not overlap.
 */
#include "Orvane/Graphics/QuadHelper.h"

#include <GLES/gl.h>

#include "Orvane/Graphics/GraphicsGL.h"

namespace Orvane {

const Vector2 QuadHelper::mVerts[4] = {
    Vector2(-0.5f, -0.5f), Vector2(0.5f, -0.5f), Vector2(-0.5f, 0.5f), Vector2(0.5f, 0.5f)};
const Vector2 QuadHelper::mTexCoords[4] = {
    Vector2(0.0f, 1.0f), Vector2(1.0f, 1.0f), Vector2(0.0f, 0.0f), Vector2(1.0f, 0.0f)};
// _drawTextured rewrites all four before handing them to _draw, so these starting values are never
// drawn.
Vector2 QuadHelper::mCustomTexCoords[4] = {
    Vector2(0.0f, 1.0f), Vector2(1.0f, 1.0f), Vector2(0.0f, 0.0f), Vector2(1.0f, 0.0f)};
// White, spelled out: another file's statics may not be made yet.
Color QuadHelper::mColors[4] = {Color(255, 255, 255, 255), Color(255, 255, 255, 255), Color(255, 255, 255, 255),
                                 Color(255, 255, 255, 255)};

void QuadHelper::drawQuadColored(const Vector2& centre, float angle, const Vector2& size, const Color& color)
{
    for (Color& c : mColors) c = color;
    GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // With texturing left on, the quad would still take its colour from the bound texture, at the
    // current texture coordinate.
    GraphicsGL::setTextureEnabled(false);
    _draw(centre, angle, size, nullptr);
}

void QuadHelper::drawQuad(const Vector2& centre, float angle, const Vector2& size, const Color& color)
{
    for (Color& c : mColors) c = color;
    GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    GraphicsGL::setTextureEnabled(true);
    _draw(centre, angle, size, mTexCoords);
}

void QuadHelper::drawQuad(unsigned texture, const Vector2& centre, float angle, const Vector2& size,
                          const Color& color)
{
    for (Color& c : mColors) c = color;
    GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    GraphicsGL::setTextureEnabled(true);
    GraphicsGL::bindTexture(texture);
    _draw(centre, angle, size, mTexCoords);
}

void QuadHelper::drawQuad(unsigned texture, const Vector2& centre, float angle, const Vector2& size,
                          const Rect& uv, unsigned wrapU, unsigned wrapV, const Color& color)
{
    _drawTextured(texture, centre, angle, size, uv, wrapU, wrapV, color, true);
}

void QuadHelper::drawOpaqueQuad(unsigned texture, const Vector2& centre, float angle, const Vector2& size,
                                const Rect& uv, unsigned wrap)
{
    // The texels as they are (REPLACE) are what MODULATE with white gives,
    // and llvmpipe fills them with a seventh fewer instructions a pixel.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    _drawTextured(texture, centre, angle, size, uv, wrap, wrap, Color(255, 255, 255, 255), false);
    // Vertex colours tint a texture only under MODULATE, which the other textured draws here count
    // on without setting it.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}

void QuadHelper::_drawTextured(unsigned texture, const Vector2& centre, float angle, const Vector2& size,
                               const Rect& uv, unsigned wrapU, unsigned wrapV, const Color& color, bool blend)
{
    const float x = uv.UpperLeft.X;
    const float y = uv.UpperLeft.Y;
    const float w = uv.Size.X;
    const float h = uv.Size.Y;
    // V runs against Y here: the vertices at y = -0.5 get y + h. For uv (0.25, 0.5) sized (0.5,
    // 0.25) the four corners become (0.25, 0.75), (0.75, 0.75), (0.25, 0.5) and (0.75, 0.5).
    mCustomTexCoords[0] = Vector2(x, y + h);
    mCustomTexCoords[1] = Vector2(x + w, y + h);
    mCustomTexCoords[2] = Vector2(x, y);
    mCustomTexCoords[3] = Vector2(x + w, y);
    for (Color& c : mColors) c = color;
    GraphicsGL::setAlphaBlending(blend, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    GraphicsGL::setTextureEnabled(true);
    GraphicsGL::bindTexture(texture);
    // Wrap modes belong to the bound texture, so this must follow bindTexture.
    GraphicsGL::setTextureWrap(wrapU, wrapV, true);
    _draw(centre, angle, size, mCustomTexCoords);
}

void QuadHelper::drawQuad(unsigned texture, const Vector2& centre, float angle, const Vector2& size,
                          const Rect& uv, const Color& color, unsigned wrap)
{
    drawQuad(texture, centre, angle, size, uv, wrap, wrap, color);
}

void QuadHelper::_draw(const Vector2& centre, float angle, const Vector2& size, const Vector2* texCoords)
{
    if (texCoords == nullptr) {
        // An earlier draw may have left this array enabled.
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    } else {
        glTexCoordPointer(2, GL_FLOAT, sizeof(Vector2), texCoords);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    glVertexPointer(2, GL_FLOAT, sizeof(Vector2), mVerts);
    glEnableClientState(GL_VERTEX_ARRAY);
    glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(Color), mColors);
    glEnableClientState(GL_COLOR_ARRAY);

    glPushMatrix();
    // GL applies these in reverse: scale, turn, then move. With size (100, 50), angle 90 and
    // centre (10, 20), the corner (0.5, -0.5) goes to (50, -25), (25, 50) and (35, 70). Scaling
    // after the turn would skew the quad.
    glTranslatef(centre.X, centre.Y, 0.0f);
    glRotatef(angle, 0.0f, 0.0f, 1.0f);
    glScalef(size.X, size.Y, 1.0f);
    GraphicsGL::drawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glPopMatrix();
}

} // namespace Orvane
