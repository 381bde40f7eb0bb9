/*
 * Blends brush stamps into a 256 x 256 pixel buffer in memory and hands the changed part to a
 * surface for display. In a frame of a stroke the caller clears the dirty rectangle, blitBrush
 * grows it with each stamp, and uploadFrameDirtyRect shows it. storePotentialUndo must run before
 * the first stamp of a stroke, since storeUndo files that snapshot, not the current canvas, as the
 * new level. Levels are copied texel by texel, so goUndo also reaches whoever shares mPixels.
 */
#include "Plonko/Screens/PaintCanvas.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "Plonko/Screens/PaintBrush.h"
#include "Plonko/Screens/PaintSurface.h"

namespace Plonko {

using Orvane::Color;
using Orvane::Vector2;

namespace {

// Touches lie on the screen; anything farther out than this is off the canvas
// all the same, and bounding it keeps the stamp count and the int conversion sane.
constexpr float kFarOutside = 100000.0f;

float bounded(float v)
{
    return v < -kFarOutside ? -kFarOutside : v > kFarOutside ? kFarOutside : v;
}

PaintCanvas::Pixels newBuffer()
{
    return std::make_shared<std::vector<Color>>(static_cast<std::size_t>(PaintCanvas::kTexels), Color::White);
}

} // namespace

PaintCanvas::PaintCanvas(PaintSurface* surface) : mSurface(surface), mPixels(newBuffer()), mPotentialUndo(newBuffer())
{
    // Each level needs its own newBuffer call; copies of one shared pointer would make all the
    // levels a single buffer.
    for (int i = 0; i < kUndoLevels; ++i) mUndoBuffers.push_back(newBuffer());
}

bool PaintCanvas::setPixels(const Pixels& pixels)
{
    // blitBrush indexes this buffer by row and column without a bounds check, so the size is
    // settled here.
    if (!pixels || pixels->size() != static_cast<std::size_t>(kTexels)) return false;
    mPixels = pixels;
    return true;
}

void PaintCanvas::fill(const Color& colour)
{
    std::fill(mPixels->begin(), mPixels->end(), colour);
    if (mSurface != nullptr) mSurface->uploadAll();
}

void PaintCanvas::blitBrush(Vector2 from, const Vector2& to, const PaintBrush& brush, int steps)
{
    if (!brush.isLoaded() || steps < 1) return;
    // A NaN would pass through bounded, where both comparisons are false, and its conversion to
    // int is undefined.
    if (!std::isfinite(from.X) || !std::isfinite(from.Y) || !std::isfinite(to.X) || !std::isfinite(to.Y)) return;
    from = Vector2(bounded(from.X), bounded(from.Y));
    const Vector2 end(bounded(to.X), bounded(to.Y));

    const int width = brush.getWidth();
    const int half = brush.getHalfWidth();
    const Color* brushPixels = brush.getPixels().data();
    const float* keep = brush.getKeep().data();
    Color* canvas = mPixels->data();

    const Vector2 delta = end - from;
    // Truncating makes the gaps at least steps long and still puts the last stamp on the end
    // point: from x 10 to x 20 with steps 4, n is 2 and the stamps fall at 10, 15 and 20.
    const int n = static_cast<int>(delta.length() / static_cast<float>(steps));
    for (int i = 0; i <= n; ++i) {
        const Vector2 p = n == 0 ? from : from + delta * (static_cast<float>(i) / static_cast<float>(n));
        const int cx = static_cast<int>(p.X + 0.5f);
        const int cy = static_cast<int>(p.Y + 0.5f);
        // The brush square clipped to the canvas: rows and columns outside are skipped.
        const int r0 = std::max(0, half - cy), r1 = std::min(width - 1, kSize - 1 - cy + half);
        // With a width of 16 and cx at 3, c0 is 5 and c1 is 15, so the stamp covers canvas columns
        // 0 to 10.
        const int c0 = std::max(0, half - cx), c1 = std::min(width - 1, kSize - 1 - cx + half);
        if (r0 > r1 || c0 > c1) continue;
        const auto texelAt = [&](int c, int r) {
            return Vector2(static_cast<float>(cx - half + c), static_cast<float>(cy - half + r));
        };
        mFrameDirtyRect.expandToInclude(texelAt(c0, r0));
        mFrameDirtyRect.expandToInclude(texelAt(c1, r1));
        for (int r = r0; r <= r1; ++r) {
            const int ty = cy - half + r;
            for (int c = c0; c <= c1; ++c) {
                const int tx = cx - half + c;
                Color& texel = canvas[ty * kSize + tx];
                const Color& b = brushPixels[r * width + c];
                const float k = keep[r * width + c];
                // b already carries its alpha, so only the canvas is scaled: 100 over 200 with a
                // keep of 0.5 gives 200.
                texel = Color(static_cast<int>(b.R + texel.R * k), static_cast<int>(b.G + texel.G * k),
                              static_cast<int>(b.B + texel.B * k), 255);
            }
        }
    }
}

void PaintCanvas::uploadFrameDirtyRect()
{
    if (!mFrameDirtyRect.isValid() || mSurface == nullptr) return;
    const int x = static_cast<int>(mFrameDirtyRect.Min.X);
    const int y = static_cast<int>(mFrameDirtyRect.Min.Y);
    // Both corners are inclusive, hence the added one: columns 10 to 12 are 3 wide.
    const int w = static_cast<int>(mFrameDirtyRect.Max.X - mFrameDirtyRect.Min.X + 1.0f);
    const int h = static_cast<int>(mFrameDirtyRect.Max.Y - mFrameDirtyRect.Min.Y + 1.0f);
    mSurface->uploadRect(x, y, w, h);
}

void PaintCanvas::storePotentialUndo()
{
    _copyBuffer(mPixels, mPotentialUndo);
}

void PaintCanvas::storeUndo()
{
    if (mUndoCount == kUndoLevels) {
        // Slot 0 holds the oldest level; going upwards, each level is copied down before it is
        // itself overwritten.
        for (int i = 1; i < kUndoLevels; ++i) _copyBuffer(mUndoBuffers[i], mUndoBuffers[i - 1]);
        _copyBuffer(mPotentialUndo, mUndoBuffers[kUndoLevels - 1]);
    } else {
        ++mUndoCount;
        _copyBuffer(mPotentialUndo, mUndoBuffers[mUndoCount - 1]);
    }
}

bool PaintCanvas::goUndo()
{
    if (mUndoCount <= 0) return false;
    _copyBuffer(mUndoBuffers[mUndoCount - 1], mPixels);
    --mUndoCount;
    if (mSurface != nullptr) mSurface->uploadAll();
    return true;
}

void PaintCanvas::_copyBuffer(const Pixels& from, const Pixels& to)
{
    assert(from->size() == to->size() && "from->size() == to->size()");
    std::copy(from->begin(), from->end(), to->begin());
}

} // namespace Plonko
