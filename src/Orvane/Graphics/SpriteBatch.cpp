/*
 * Collects textured quads and text glyphs between start and flush, then sends them to GL in few
 * draw calls. Each draw works out its final corner positions on the CPU and appends them to a
 * queue chosen by layer and GL texture name. flush copies the queues into one vertex buffer,
 * joined as a single triangle strip, and draws that buffer whenever the texture has to change. In
 * BM_OPTIMAL everything shares layer 0; in BM_LAYERED the layers are walked in turn, and
 * neighbouring ones may share a draw call.
 */
#include "Orvane/Graphics/SpriteBatch.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include <GLES/gl.h>

#include "Orvane/Graphics/GraphicsGL.h"
#include "Orvane/IO/Log.h"
#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Orvane/Math/VectorTools.h"

namespace Orvane {

namespace {

// Misuse of start, draw and flush is a programming error that would draw a
// wrong picture from then on; the check stays in release builds.
[[noreturn]] void stopProgram(const char* message)
{
    // Returning from a [[noreturn]] function is undefined, so Log::fail must end the program.
    Log::fail(message);
}

} // namespace

int SpriteBatch::sOpenBatches = 0;

SpriteBatch::~SpriteBatch()
{
    // A batch destroyed while open is dropped without drawing its quads; only the count of open
    // batches is put right.
    if (mMode != 0) --sOpenBatches;
}

void SpriteBatch::start(BatchMode mode)
{
    if (mMode != 0) stopProgram("ERROR: start has been called before calling flush after the last call to start");
    if (mode != BM_OPTIMAL && mode != BM_LAYERED) stopProgram("ERROR: start has been called with an unknown mode");
    mMode = mode;
    ++sOpenBatches;
    // Drawing with batches is on: from now on each frame is checked (debug builds).
    if (ScreenManager::getDrawCheck() == nullptr) ScreenManager::setDrawCheck(&GraphicsGL::drawingProblems);
}

void SpriteBatch::_checkOpenForDrawing()
{
    if (mMode == 0) stopProgram("ERROR: draw has been called before a call to start");
}

SpriteBatch::Queue& SpriteBatch::_queueFor(unsigned textureName)
{
    // Both lookups create what is missing. flush empties the queues but leaves their entries in
    // place, so the flush code must expect empty queues.
    return mLayers[mCurrentLayer][textureName];
}

void SpriteBatch::drawQuad(unsigned char layer, std::shared_ptr<Texture> texture, const Vector2& pos, float angle,
                           const Vector2& size, const Color& color)
{
    _checkOpenForDrawing();
    if (!texture) return;
    drawQuad(layer, texture, pos, angle, size, texture->getUVRect(), color);
}

void SpriteBatch::drawQuad(unsigned char layer, std::shared_ptr<Texture> texture, const Vector2& pos, float angle,
                           const Vector2& size, const Rect& uvRect, const Color& color)
{
    _checkOpenForDrawing();
    // In BM_OPTIMAL the layer argument is ignored and mCurrentLayer stays at the 0 that flush
    // leaves, the one layer _flushOptimal reads.
    if (mMode == BM_LAYERED) mCurrentLayer = layer;
    // Without a GL object there is nothing to bind.
    if (!texture || texture->getGLName() == Texture::kNoGLName) return;
    const float r = angle * kDegreesToRadians;
    _addQuadToBatchUVRect(_queueFor(texture->getGLName()), uvRect, pos, std::cos(r), std::sin(r), size, color);
}

void SpriteBatch::drawThreeSlice(unsigned char layer, const std::shared_ptr<Texture>& texture, const Vector2& pos,
                                 const Vector2& size, float capWidth, const Color& color)
{
    if (!texture) return;
    const Rect uv = texture->getUVRect();
    const float third = uv.Size.X / 3.0f;
    // The caps share the width when it is too small for both: width 30 with capWidth 20 gives caps
    // of 15 and no middle. Width 100 centred at x = 50 with capWidth 20 gives quads 20, 60 and 20
    // wide, centred at 10, 50 and 90, each showing a third of the texture.
    const float cap = std::min(capWidth, size.X * 0.5f);
    const float middle = size.X - 2.0f * cap;
    const float left = pos.X - size.X * 0.5f;
    drawQuad(layer, texture, Vector2(left + cap * 0.5f, pos.Y), 0.0f, Vector2(cap, size.Y),
             Rect(uv.UpperLeft, Vector2(third, uv.Size.Y)), color);
    if (middle > 0.0f) {
        drawQuad(layer, texture, Vector2(left + cap + middle * 0.5f, pos.Y), 0.0f, Vector2(middle, size.Y),
                 Rect(uv.UpperLeft.X + third, uv.UpperLeft.Y, third, uv.Size.Y), color);
    }
    drawQuad(layer, texture, Vector2(left + size.X - cap * 0.5f, pos.Y), 0.0f, Vector2(cap, size.Y),
             Rect(uv.UpperLeft.X + 2.0f * third, uv.UpperLeft.Y, third, uv.Size.Y), color);
}

void SpriteBatch::drawString(unsigned char layer, BitmapFont* font, std::string text, const Vector2& pos,
                             float angle, float scale, const Color& color, Justification justification)
{
    _checkOpenForDrawing();
    // Must be set before _drawString, whose queue lookups go by mCurrentLayer.
    if (mMode == BM_LAYERED) mCurrentLayer = layer;
    _drawString(font, text, pos, nullptr, angle, scale, color, justification);
}

void SpriteBatch::drawStringClipped(unsigned char layer, BitmapFont* font, std::string text, const Vector2& pos,
                                    const Rect& clipRect, float angle, float scale, const Color& color,
                                    Justification justification)
{
    _checkOpenForDrawing();
    if (mMode == BM_LAYERED) mCurrentLayer = layer;
    _drawString(font, text, pos, &clipRect, angle, scale, color, justification);
}

void SpriteBatch::_addQuadToBatchUVRect(Queue& queue, const Rect& uvRect, const Vector2& centre, float c, float s,
                                        const Vector2& size, const Color& color)
{
    const float w = size.X * 0.5f;
    const float h = size.Y * 0.5f;
    const float u = uvRect.UpperLeft.X;
    const float v = uvRect.UpperLeft.Y;
    const float uw = uvRect.Size.X;
    const float vh = uvRect.Size.Y;
    // The quad is built in place in the queue. Callers pass the cosine and sine, so a string
    // computes them once for all its glyphs.
    queue.emplace_back();
    PositionTextureColorVert* verts = queue.back().verts;
    const auto place = [&](PositionTextureColorVert& vert, float x, float y, float tu, float tv) {
        // Turns the corner about the quad's own centre, then moves it. For size (10, 4) at (100,
        // 50), the corner (-5, 2) lands on (95, 52) unturned and on (98, 45) at 90 degrees.
        vert.setPosition(x * c - y * s + centre.X, x * s + y * c + centre.Y);
        vert.setTexCoord(tu, tv);
        vert.setColor(color);
    };
    // Triangle-strip order. V grows with y here, the opposite of QuadHelper's quads.
    place(verts[0], -w, h, u, v + vh);
    place(verts[1], w, h, u + uw, v + vh);
    place(verts[2], -w, -h, u, v);
    place(verts[3], w, -h, u + uw, v);
}

void SpriteBatch::_drawString(BitmapFont* font, const std::string& text, const Vector2& pos, const Rect* clipRect,
                              float angle, float scale, const Color& color, Justification justification)
{
    if (font == nullptr || text.empty()) return;
    // The block is placed by its widest line; the shift runs along the
    // screen's x axis whatever the angle.
    Vector2 start = pos;
    if (justification == JUSTIFY_CENTER) {
        // Text 80 wide at x = 200 starts at 160 when centred and at 120 when justified right.
        start.X -= font->measureString(text, scale).X * 0.5f;
    } else if (justification == JUSTIFY_RIGHT) {
        start.X -= font->measureString(text, scale).X;
    }
    const float r = angle * kDegreesToRadians;
    const float c = std::cos(r);
    const float s = std::sin(r);

    Vector2 pen = start;
    Queue* queue = nullptr;
    unsigned currentPage = Texture::kNoGLName;
    // The end comes from getGlyph's end marker, not from the length of the text.
    for (unsigned int i = 0;; ++i) {
        const BitmapFont::GlyphInfo& glyph = font->getGlyph(i, text);
        if (glyph.CodePoint == BitmapFont::kEndOfText) break;
        if (BitmapFont::isLineBreak(glyph.CodePoint)) {
            // The line step is not turned with the text.
            pen.X = start.X;
            pen.Y += scale * font->getBase();
            continue;
        }
        const unsigned page = font->getPageGLName(glyph.Page);
        if (page == Texture::kNoGLName) {
            // No page texture (a font never given to the font manager): the
            // glyph takes its room but is not drawn.
            pen += Vector2(scale * glyph.Advance * c, scale * glyph.Advance * s);
            continue;
        }
        // The queue is looked up again only when the page changes, so a run of glyphs from one
        // page costs one lookup.
        if (queue == nullptr || page != currentPage) {
            currentPage = page;
            queue = &_queueFor(page);
        }
        pen = clipRect != nullptr ? _drawGlyphClip(*queue, glyph, pen, *clipRect, c, s, scale, color)
                                  : _drawGlyph(*queue, glyph, pen, c, s, scale, color);
    }
}

Vector2 SpriteBatch::_drawGlyph(Queue& queue, const BitmapFont::GlyphInfo& glyph, const Vector2& pen, float c,
                                float s, float scale, const Color& color)
{
    const float w = scale * glyph.Size.X;
    const float h = scale * glyph.Size.Y;
    // The offset is not turned: each glyph turns about its own centre while
    // the pen moves along the turned line.
    const Vector2 centre(pen.X + scale * glyph.Offset.X + w * 0.5f, pen.Y + scale * glyph.Offset.Y + h * 0.5f);
    _addQuadToBatchUVRect(queue, Rect(glyph.TexOrigin, glyph.TexSize), centre, c, s, Vector2(w, h), color);
    return pen + Vector2(scale * glyph.Advance * c, scale * glyph.Advance * s);
}

Vector2 SpriteBatch::_drawGlyphClip(Queue& queue, const BitmapFont::GlyphInfo& glyph, const Vector2& pen,
                                    const Rect& clip, float c, float s, float scale, const Color& color)
{
    // Worked out first because glyphs that are cut or left out still advance the pen, which keeps
    // the following glyphs in place.
    const Vector2 next = pen + Vector2(scale * glyph.Advance * c, scale * glyph.Advance * s);
    const float w = scale * glyph.Size.X;
    const float h = scale * glyph.Size.Y;
    const float left = pen.X + scale * glyph.Offset.X;
    const float right = left + w;
    const float centreY = pen.Y + scale * glyph.Offset.Y + h * 0.5f;
    // Clipping is horizontal only: the rectangle's Y and height are not used. The edges are
    // compared as if the glyph were not turned, even when c and s turn the quad that is drawn.
    const float clipX = clip.UpperLeft.X;
    const float clipWidth = clip.Size.X;
    const float u = glyph.TexOrigin.X;
    const float v = glyph.TexOrigin.Y;
    const float uw = glyph.TexSize.X;
    const float vh = glyph.TexSize.Y;

    if (left < clipX) {
        if (right <= clipX || !(w > 0.0f)) return next;
        // Only the left side is cut, even when the glyph also passes the right edge.
        const float visible = right - clipX;
        // With clipX 100, a glyph from 94 to 104 keeps visible = 4 of its 10 units: the texture
        // starts 0.6 of the way across and spans 0.4 of its width, on a quad 4 wide centred at
        // 102.
        const Rect uv(u + uw * (1.0f - visible / w), v, uw * visible / w, vh);
        _addQuadToBatchUVRect(queue, uv, Vector2(clipX + visible * 0.5f, centreY), c, s, Vector2(visible, h), color);
        return next;
    }
    if (left >= clipX + clipWidth) return next;
    // The right cut lies one unit inside the rectangle.
    const float edge = clipX + clipWidth - 1.0f;
    if (right < edge) return _drawGlyph(queue, glyph, pen, c, s, scale, color);
    // Keeps a glyph without width, such as a blank, out of the division by w below.
    if (!(w > 0.0f)) return next;
    const float visible = edge - left;
    // With clipX 100 and width 50 the edge is 149, so a glyph from 145 to 155 keeps its first 4
    // units, 0.4 of its texture width, centred at 147.
    const Rect uv(u, v, uw * visible / w, vh);
    _addQuadToBatchUVRect(queue, uv, Vector2(left + visible * 0.5f, centreY), c, s, Vector2(visible, h), color);
    return next;
}

void SpriteBatch::flush()
{
    if (mMode == BM_OPTIMAL) {
        _flushOptimal();
    } else if (mMode == BM_LAYERED) {
        _flushLayers();
    } else {
        stopProgram("ERROR: flush has been called before a call to start");
    }
    mMode = static_cast<BatchMode>(0);
    // A layered batch can end on any layer. Without this reset, a following BM_OPTIMAL batch would
    // queue its quads where _flushOptimal does not look.
    mCurrentLayer = 0;
    --sOpenBatches;
}

void SpriteBatch::_pushVertsToDrawBufferAndClear(Queue& queue, unsigned textureName)
{
    if (queue.empty()) return;
    // The buffer is drawn with one texture, so quads waiting under another name go out first. The
    // empty check above comes earlier, so an empty queue neither draws the buffer nor relabels it.
    if (!mDrawBuffer.empty() && mDrawBufferTexture != textureName) _flushToGL();
    mDrawBufferTexture = textureName;
    // Each quad's first and last corners are repeated: the degenerate
    // triangles join all quads of the buffer into one strip.
    for (const DrawAction& quad : queue) {
        // Six vertices a quad: A and B become A0 A0 A1 A2 A3 A3 B0 B0 B1 B2 B3 B3, a strip of ten
        // triangles of which six have no area.
        mDrawBuffer.push_back(quad.verts[0]);
        mDrawBuffer.insert(mDrawBuffer.end(), std::begin(quad.verts), std::end(quad.verts));
        mDrawBuffer.push_back(quad.verts[3]);
    }
    queue.clear();
}

void SpriteBatch::_flushToGL()
{
    if (mDrawBuffer.empty()) return;
    GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    GraphicsGL::setTextureEnabled(true);
    GraphicsGL::bindTexture(mDrawBufferTexture);
    GraphicsGL::setLinearFilters();
    GraphicsGL::drawVertexStrip(mDrawBuffer.data(), static_cast<int>(mDrawBuffer.size()));
    mDrawBuffer.clear();
}

void SpriteBatch::_flushOptimal()
{
    const auto layer = mLayers.find(0);
    if (layer == mLayers.end()) return;
    // One draw call for each texture with quads. Quads of one texture keep the order of their
    // calls, but those of different textures do not, so overlaps between textures need BM_LAYERED.
    for (auto& [texture, queue] : layer->second) {
        _pushVertsToDrawBufferAndClear(queue, texture);
        _flushToGL();
    }
}

void SpriteBatch::_flushLayers()
{
    // A queue whose texture also has an entry on the next layer is held back
    // so that both go out in one draw call.
    Queue* held = nullptr;
    unsigned heldTexture = 0;
    for (auto layer = mLayers.begin(); layer != mLayers.end(); ++layer) {
        // The next layer in use, not the next number: layers 3 and 7 are neighbours when nothing
        // between them has an entry.
        const auto nextLayer = std::next(layer);
        for (auto& [texture, queue] : layer->second) {
            Queue* nextQueue = nullptr;
            if (nextLayer != mLayers.end()) {
                const auto found = nextLayer->second.find(texture);
                if (found != nextLayer->second.end()) nextQueue = &found->second;
            }
            const bool heldHasQuads = held != nullptr && !held->empty();
            if (nextQueue != nullptr) {
                if (heldHasQuads) {
                    const unsigned heldTex = heldTexture;
                    _pushVertsToDrawBufferAndClear(*held, heldTex);
                    // The held quads stay in the buffer only if this entry has their texture and
                    // the next layer adds more of it. With one texture on layers 0, 1 and 2, layer
                    // 0 waits here, layers 1 and 2 are appended below, and all three go out in one
                    // call.
                    if (!(texture == heldTex && !nextQueue->empty())) _flushToGL();
                }
                // Holding only postpones the queue to the next entry visited, so quads of another
                // texture cannot slip in front of it.
                held = &queue;
                heldTexture = texture;
                continue;
            }
            if (heldHasQuads) {
                _pushVertsToDrawBufferAndClear(*held, heldTexture);
                // The held queue was pushed first, so the lower layer stays underneath within the
                // shared strip.
                if (texture == heldTexture && !queue.empty()) {
                    _pushVertsToDrawBufferAndClear(queue, texture);
                    _flushToGL();
                } else {
                    _flushToGL();
                    if (!queue.empty()) {
                        _pushVertsToDrawBufferAndClear(queue, texture);
                        _flushToGL();
                    }
                }
            } else if (!queue.empty()) {
                _pushVertsToDrawBufferAndClear(queue, texture);
                _flushToGL();
            }
            // Entries of the last layer have no next queue and always get here, so nothing is
            // still held when the loop ends.
            held = nullptr;
        }
    }
    if (!mDrawBuffer.empty()) {
        Log::infof("drawBufferSize: %u", static_cast<unsigned>(mDrawBuffer.size()));
        _flushToGL();
    }
}

} // namespace Orvane
