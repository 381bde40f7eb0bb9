#pragma once

#include <memory>
#include <vector>

#include "Orvane/Graphics/Color.h"
#include "Orvane/Math/AABB.h"
#include "Orvane/Math/Vector2.h"

namespace Plonko {

class PaintBrush;
class PaintSurface;

// The 256 x 256 canvas of the paint editor: the skin's pixel copy, brush
// stamps along a segment, the rectangle written in the current frame, and up
// to five levels of undo. Stamps blend premultiplied source over the canvas
// and keep it opaque. No GL: the surface shows what changed.
class PaintCanvas {
public:
    static constexpr int kSize = 256;
    static constexpr int kTexels = kSize * kSize;
    static constexpr int kUndoLevels = 5;
    using Pixels = std::shared_ptr<std::vector<Orvane::Color>>;

    // The surface is not owned and may be null (nothing shown). The six
    // snapshot buffers are allocated here, once.
    explicit PaintCanvas(PaintSurface* surface);

    // Paints on these pixels from now on (shared with the texture that shows
    // them). False, keeping the old ones, unless they are 256 x 256.
    bool setPixels(const Pixels& pixels);
    const Pixels& getPixels() const { return mPixels; }
    Orvane::Color texel(int x, int y) const { return (*mPixels)[static_cast<std::size_t>(y) * kSize + x]; }

    // Every texel becomes the colour; the whole canvas is shown.
    void fill(const Orvane::Color& colour);

    // Stamps the brush from one canvas point to another: one stamp every
    // `steps` texels including both ends, one stamp at `from` for a segment
    // shorter than that. Each stamp is clipped texel by texel to the canvas.
    // A brush that is not loaded, a spacing below 1 or a point that is not
    // finite stamps nothing.
    void blitBrush(Orvane::Vector2 from, const Orvane::Vector2& to, const PaintBrush& brush, int steps);
    // The texels written since the last clear (texel coordinates, inclusive).
    const Orvane::AABB& getFrameDirtyRect() const { return mFrameDirtyRect; }
    void clearFrameDirtyRect() { mFrameDirtyRect.clear(); }
    // Shows the rectangle written this frame (nothing when none was).
    void uploadFrameDirtyRect();

    // Undo: the canvas at the start of a stroke is the potential level; the
    // end of the stroke stores it (dropping the oldest beyond five); undo
    // brings back the newest and shows the whole canvas.
    void storePotentialUndo();
    void storeUndo();
    // False when there is nothing to undo.
    bool goUndo();
    int getUndoCount() const { return mUndoCount; }

private:
    static void _copyBuffer(const Pixels& from, const Pixels& to);

    PaintSurface* mSurface;
    Pixels mPixels;
    Orvane::AABB mFrameDirtyRect;
    std::vector<Pixels> mUndoBuffers;
    Pixels mPotentialUndo;
    int mUndoCount = 0;
};

} // namespace Plonko
