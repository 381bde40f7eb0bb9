/*
 * Filters fixed-function OpenGL ES state changes through static copies of what GL was last told,
 * and issues draws from client memory. The setters compare a request with the copy, update it and
 * call GL on a difference. Filter and wrap requests go to whatever texture bindTexture last bound,
 * so the bind has to come first. The draw functions send vertices with the state as it stands, so
 * blending, texture and projection are set beforehand.
 */
#include "Orvane/Graphics/GraphicsGL.h"

#include <cstdio>

#include <GLES/gl.h>

#include "Orvane/Graphics/PositionTextureColorVert.h"
#include "Orvane/Graphics/SpriteBatch.h"

namespace Orvane {

bool GraphicsGL::sBlendEnabled = false;
// GL itself starts with the factors GL_ONE, GL_ZERO. The zeros here differ from that pair too, so
// the first request for it is still sent.
unsigned GraphicsGL::sBlendSrc = 0;
unsigned GraphicsGL::sBlendDst = 0;
bool GraphicsGL::sTextureEnabled = false;
unsigned GraphicsGL::sBoundTexture = 0;
unsigned GraphicsGL::sDrawCallCount = 0;

void GraphicsGL::setAlphaBlending(bool enabled, unsigned src, unsigned dst)
{
    // Turning blending off ignores src and dst and leaves the cached pair alone, because GL keeps
    // its factors while blending is disabled. Turning it on again with the same pair therefore
    // costs one glEnable and no glBlendFunc.
    if (enabled != sBlendEnabled) {
        sBlendEnabled = enabled;
        if (!enabled) {
            glDisable(GL_BLEND);
            return;
        }
        glEnable(GL_BLEND);
    }
    if (!enabled) return;
    if (src != sBlendSrc || dst != sBlendDst) {
        sBlendSrc = src;
        sBlendDst = dst;
        glBlendFunc(src, dst);
    }
}

void GraphicsGL::setTextureEnabled(bool enabled)
{
    if (enabled == sTextureEnabled) return;
    sTextureEnabled = enabled;
    if (enabled) {
        glEnable(GL_TEXTURE_2D);
    } else {
        glDisable(GL_TEXTURE_2D);
    }
}

void GraphicsGL::bindTexture(unsigned name)
{
    if (name == sBoundTexture) return;
    sBoundTexture = name;
    glBindTexture(GL_TEXTURE_2D, name);
}

std::unordered_map<unsigned, GraphicsGL::TextureParams>& GraphicsGL::_textureParams()
{
    static std::unordered_map<unsigned, TextureParams> sParams = [] {
        std::unordered_map<unsigned, TextureParams> params;
        params.reserve(512);
        return params;
    }();
    return sParams;
}

GraphicsGL::TextureParams& GraphicsGL::_boundParams()
{
    // A name not seen before gets an entry of zeros here. Zero is no GL filter or wrap value, so
    // its first real request differs and reaches GL.
    return _textureParams()[sBoundTexture];
}

namespace {

// Sets one parameter of the bound texture when it differs from what the
// texture was last given, or when forced.
void setTextureParameter(unsigned& cached, unsigned wanted, GLenum parameter, bool force)
{
    if (wanted == cached && !force) return;
    cached = wanted;
    glTexParameteri(GL_TEXTURE_2D, parameter, static_cast<GLint>(wanted));
}

} // namespace

void GraphicsGL::setMipMapFilters(unsigned minFilter, unsigned magFilter, bool force)
{
    TextureParams& params = _boundParams();
    setTextureParameter(params.minFilter, minFilter, GL_TEXTURE_MIN_FILTER, force);
    setTextureParameter(params.magFilter, magFilter, GL_TEXTURE_MAG_FILTER, force);
}

void GraphicsGL::setTextureWrap(unsigned wrapU, unsigned wrapV, bool force)
{
    TextureParams& params = _boundParams();
    setTextureParameter(params.wrapU, wrapU, GL_TEXTURE_WRAP_S, force);
    setTextureParameter(params.wrapV, wrapV, GL_TEXTURE_WRAP_T, force);
}

void GraphicsGL::setLinearFilters()
{
    TextureParams& params = _boundParams();
    // GL_LINEAR_MIPMAP_NEAREST is passed back as its own wanted value, so nothing is sent;
    // GL_NEAREST_MIPMAP_LINEAR, or the 0 of a new entry, becomes GL_LINEAR.
    const bool linearThroughMipmaps =
        params.minFilter == GL_LINEAR_MIPMAP_LINEAR || params.minFilter == GL_LINEAR_MIPMAP_NEAREST;
    setTextureParameter(params.minFilter, linearThroughMipmaps ? params.minFilter : GL_LINEAR, GL_TEXTURE_MIN_FILTER,
                        false);
    setTextureParameter(params.magFilter, GL_LINEAR, GL_TEXTURE_MAG_FILTER, false);
}

void GraphicsGL::deleteTexture(unsigned name)
{
    const GLuint n = name;
    glDeleteTextures(1, &n);
    if (name == sBoundTexture) sBoundTexture = 0;
    _textureParams().erase(name);
}

std::string GraphicsGL::drawingProblems()
{
    static int sReportedOpenBatches = 0;
    std::string problems;
    const int open = SpriteBatch::getOpenBatchCount();
    // Only growth since the last call is reported: with 2 open, then still 2, then 3, the calls
    // report 2, nothing and 1. The count is stored even when it falls, so later openings are
    // measured from the lower level.
    if (open > sReportedOpenBatches) {
        problems = std::to_string(open - sReportedOpenBatches) + " sprite batch(es) open (started, never flushed)";
    }
    sReportedOpenBatches = open;
    // glGetError hands out one pending error per call. The limit ends the loop even if GL keeps
    // returning errors, as it can without a current context.
    for (int guard = 0; guard < 16; ++guard) {
        const GLenum error = glGetError();
        if (error == GL_NO_ERROR) break;
        char text[32];
        std::snprintf(text, sizeof(text), "GL error 0x%04X", error);
        problems += (problems.empty() ? "" : ", ") + std::string(text);
    }
    return problems;
}

void GraphicsGL::setOrthoProjection(float left, float right, float bottom, float top)
{
    // glOrthof multiplies the current matrix, so the identity must be loaded first. The mode is
    // left at GL_MODELVIEW, where later matrix calls take effect.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrthof(left, right, bottom, top, -1.0f, 1.0f);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void GraphicsGL::setCameraProjection(Vector2 centre, Vector2 size)
{
    // Centre (100, 50) with size (40, 20) gives left 80, right 120, bottom 40 and top 60.
    const Vector2 lo = centre - size * 0.5f;
    const Vector2 hi = centre + size * 0.5f;
    setOrthoProjection(lo.X, hi.X, lo.Y, hi.Y);
}

void GraphicsGL::resetCache()
{
    sBlendEnabled = false;
    sBlendSrc = 0;
    sBlendDst = 0;
    sTextureEnabled = false;
    sBoundTexture = 0;
    _textureParams().clear();
    // The context is put in the state the cache now claims, or the next
    // untextured draw would skip turning texturing off and sample a stale texture.
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
}

void GraphicsGL::drawArrays(unsigned mode, int first, int count)
{
    if (count <= 0) return;
    ++sDrawCallCount;
    glDrawArrays(mode, first, count);
}

namespace {

// Points the three client arrays at interleaved batched vertices.
void pointAtVertices(const PositionTextureColorVert* verts)
{
    // GL keeps these addresses and reads through them at the draw call, so the vertices must stay
    // alive until then. The stride steps from one whole vertex to the next, and the colour is read
    // as four consecutive bytes starting at r.
    const GLsizei stride = sizeof(PositionTextureColorVert);
    glVertexPointer(2, GL_FLOAT, stride, &verts[0].x);
    glTexCoordPointer(2, GL_FLOAT, stride, &verts[0].u);
    glColorPointer(4, GL_UNSIGNED_BYTE, stride, &verts[0].r);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
}

} // namespace

void GraphicsGL::drawVertexStrip(const PositionTextureColorVert* verts, int count)
{
    // Checked before the pointers are set, since an empty batch may have no first vertex to take
    // addresses from.
    if (count <= 0) return;
    pointAtVertices(verts);
    drawArrays(GL_TRIANGLE_STRIP, 0, count);
}

void GraphicsGL::drawVertexTriangles(const PositionTextureColorVert* verts, const unsigned short* indices, int count)
{
    if (count <= 0) return;
    pointAtVertices(verts);
    // Counted here because glDrawElements does not pass through drawArrays. The count is of
    // indices, not vertices: a quad of 4 shared vertices takes 6.
    ++sDrawCallCount;
    glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_SHORT, indices);
}

} // namespace Orvane
