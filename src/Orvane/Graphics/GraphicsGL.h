#pragma once

#include <string>
#include <unordered_map>

#include "Orvane/Math/Vector2.h"

namespace Orvane {

struct PositionTextureColorVert;

// Cache of the GL switches every draw asks for. Each setter remembers the
// last value it gave GL and skips calls that would change nothing. Blending,
// texturing and the binding are context state, cached once; filters and wrap
// modes belong to a texture object and are cached per texture name. Code that
// changes this state through GL directly leaves the cache stale; force sends
// a call whatever the cache says. Main thread only, with the GL context current.
class GraphicsGL {
public:
    static void setAlphaBlending(bool enabled, unsigned src, unsigned dst);
    static void setTextureEnabled(bool enabled);
    static void bindTexture(unsigned name);
    // Filters and wrap modes of the bound texture, compared with what this
    // texture was last given: what another texture has does not matter. A
    // texture the cache has not seen yet takes the first request of each.
    static void setMipMapFilters(unsigned minFilter, unsigned magFilter, bool force);
    static void setTextureWrap(unsigned wrapU, unsigned wrapV, bool force);
    // For draws that only need the bound texture sampled smoothly (the sprite
    // batch, the fonts, the soft bodies): linear magnification, and linear
    // minification unless the texture already minifies linearly through its
    // mipmaps, which it keeps.
    static void setLinearFilters();

    // Deletes a texture object. GL unbinds a deleted texture, and the driver
    // hands its name out again, so the cache forgets it too: otherwise the
    // first bind of the new texture with the recycled name would be skipped,
    // and it would seem to have the old texture's filters.
    static void deleteTexture(unsigned name);
    // Back to the starting values, every texture forgotten; call after a new
    // GL context is made current.
    static void resetCache();

    // An orthographic projection of the rectangle (bottom above top turns y
    // down), depth -1 to 1, with an identity model-view: the one way screens
    // set up their view.
    static void setOrthoProjection(float left, float right, float bottom, float top);
    // The same for a camera: its centre and size in world units, y up.
    static void setCameraProjection(Vector2 centre, Vector2 size);
    // What drawing left behind, for ScreenManager's end-of-drawing check:
    // sprite batches opened and not flushed since the last ask, and the GL
    // errors pending (taken, so the next drawer is not blamed). Empty when none.
    static std::string drawingProblems();

    // glDrawArrays, counted. Every draw of the engine goes through here, so
    // the count shows how many draw calls a frame cost. A call with no
    // vertices draws nothing and is neither sent nor counted.
    static void drawArrays(unsigned mode, int first, int count);
    // One triangle strip of interleaved batched vertices (position, texture
    // coordinate, colour), the draw path of the sprite batch and the fonts.
    static void drawVertexStrip(const PositionTextureColorVert* verts, int count);
    // Triangles of the same vertices named by `count` 16-bit indices (one
    // glDrawElements, counted like drawArrays).
    static void drawVertexTriangles(const PositionTextureColorVert* verts, const unsigned short* indices, int count);
    static unsigned getDrawCallCount() { return sDrawCallCount; }
    static void resetDrawCallCount() { sDrawCallCount = 0; }

private:
    // What a texture was last given; 0 where it has not been given anything.
    struct TextureParams {
        unsigned minFilter = 0;
        unsigned magFilter = 0;
        unsigned wrapU = 0;
        unsigned wrapV = 0;
    };
    // Entries are made when a texture is first given filters or wrap modes
    // (as it loads), so draws only look them up.
    static std::unordered_map<unsigned, TextureParams>& _textureParams();
    static TextureParams& _boundParams();

    static bool sBlendEnabled;
    static unsigned sBlendSrc;
    static unsigned sBlendDst;
    static bool sTextureEnabled;
    static unsigned sBoundTexture;
    static unsigned sDrawCallCount;
};

} // namespace Orvane
