#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Orvane/Graphics/BitmapFont.h"
#include "Orvane/Graphics/Color.h"
#include "Orvane/Graphics/PositionTextureColorVert.h"
#include "Orvane/Graphics/Rect.h"
#include "Orvane/Graphics/Texture.h"
#include "Orvane/Math/Vector2.h"

namespace Orvane {

// Queues textured quads and text on 256 layers between start and flush, and
// draws them with as few draw calls as it can: quads of one texture share one
// triangle strip, layers are drawn in ascending order, and a texture that
// ends one layer and starts the next is drawn for both in one call. The
// queues hold GL texture names: callers keep their textures alive until the
// flush that draws them. Colours are premultiplied; angles in degrees.
// Main thread only, GL context current.
class SpriteBatch {
public:
    enum BatchMode : int {
        BM_OPTIMAL = 1, // layer 0 only, one draw call per texture
        BM_LAYERED = 2, // every layer, in ascending order
    };

    using Justification = BitmapFont::Justification;
    static constexpr Justification JUSTIFY_CENTER = BitmapFont::JUSTIFY_CENTER;
    static constexpr Justification JUSTIFY_RIGHT = BitmapFont::JUSTIFY_RIGHT;
    static constexpr Justification JUSTIFY_LEFT = BitmapFont::JUSTIFY_LEFT;

    // One queued quad, its corners in triangle-strip order.
    struct DrawAction {
        PositionTextureColorVert verts[4];
    };

    SpriteBatch() = default;
    ~SpriteBatch();
    SpriteBatch(const SpriteBatch&) = delete;
    SpriteBatch& operator=(const SpriteBatch&) = delete;

    // Opening an open batch is a programming error: the program stops.
    void start(BatchMode mode);
    // The texture's own rectangle, centred on pos. In BM_OPTIMAL the layer is
    // ignored. Outside start and flush the program stops. A texture without
    // a GL object is not queued.
    void drawQuad(unsigned char layer, std::shared_ptr<Texture> texture, const Vector2& pos, float angle,
                  const Vector2& size, const Color& color);
    // The same with an explicit texture rectangle (origin and size in texture
    // coordinates; the origin lies at the quad's negative-y edge).
    void drawQuad(unsigned char layer, std::shared_ptr<Texture> texture, const Vector2& pos, float angle,
                  const Vector2& size, const Rect& uvRect, const Color& color);
    // A picture stretched along its width without stretching its ends: its
    // left and right thirds drawn capWidth wide (at most half the size),
    // its middle third over the rest, unturned, centred on pos.
    void drawThreeSlice(unsigned char layer, const std::shared_ptr<Texture>& texture, const Vector2& pos,
                        const Vector2& size, float capWidth, const Color& color);
    // Queues the glyphs of a text whose first line's top-left (left-aligned)
    // is pos; a character the font lacks shows as '?'.
    void drawString(unsigned char layer, BitmapFont* font, std::string text, const Vector2& pos, float angle,
                    float scale, const Color& color, Justification justification);
    // The same, cut at the left and right edges of clipRect (the right cut one
    // unit inside it); the vertical extent is not clipped.
    void drawStringClipped(unsigned char layer, BitmapFont* font, std::string text, const Vector2& pos,
                           const Rect& clipRect, float angle, float scale, const Color& color,
                           Justification justification);
    // Draws everything queued and closes the batch; on a closed batch the
    // program stops.
    void flush();

    // 0 while no batch is open.
    int getBatchMode() const { return mMode; }
    // Batches started and not yet flushed, over all batches: 0 at the end of
    // a frame.
    static int getOpenBatchCount() { return sOpenBatches; }

private:
    using Queue = std::vector<DrawAction>;

    void _checkOpenForDrawing();
    Queue& _queueFor(unsigned textureName);
    void _addQuadToBatchUVRect(Queue& queue, const Rect& uvRect, const Vector2& centre, float c, float s,
                               const Vector2& size, const Color& color);
    void _drawString(BitmapFont* font, const std::string& text, const Vector2& pos, const Rect* clipRect,
                     float angle, float scale, const Color& color, Justification justification);
    Vector2 _drawGlyph(Queue& queue, const BitmapFont::GlyphInfo& glyph, const Vector2& pen, float c, float s,
                       float scale, const Color& color);
    Vector2 _drawGlyphClip(Queue& queue, const BitmapFont::GlyphInfo& glyph, const Vector2& pen, const Rect& clip,
                           float c, float s, float scale, const Color& color);
    void _flushOptimal();
    void _flushLayers();
    // Appends a queue to the draw buffer and empties it; vertices of another
    // texture already in the buffer are drawn first.
    void _pushVertsToDrawBufferAndClear(Queue& queue, unsigned textureName);
    // Draws the draw buffer with its texture and empties it.
    void _flushToGL();

    // layer -> GL texture name -> quads in call order. Entries stay for the
    // life of the batch, so a steady screen allocates nothing per frame.
    std::map<unsigned char, std::map<unsigned, Queue>> mLayers;
    std::vector<PositionTextureColorVert> mDrawBuffer;
    unsigned mDrawBufferTexture = 0;
    BatchMode mMode = static_cast<BatchMode>(0);
    unsigned char mCurrentLayer = 0;

    static int sOpenBatches;
};

} // namespace Orvane
