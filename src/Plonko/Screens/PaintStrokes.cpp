#include "Plonko/Screens/PaintStrokes.h"

#include <algorithm>

#include "Orvane/Graphics/ScreenCoord.h"
#include "Plonko/Screens/PaintCanvas.h"

namespace Plonko {

using Orvane::ScreenCoord;
using Orvane::Vector2;

namespace {

// A finger moving more than this many texels in a frame scribbles audibly.
constexpr float kSoundMovement = 2.0f;

} // namespace

void PaintStrokes::setScreenSize(const Vector2& screenSize)
{
    const float half = 0.8f * screenSize.Y * 0.5f;
    const Vector2 centre = screenSize * 0.5f;
    const Vector2 topLeft = centre - Vector2(half, half);
    const Vector2 bottomRight = centre + Vector2(half, half);
    // Whole pixels, truncated as the screen coordinates' rectangles are.
    mCanvasRect = Orvane::Rect(static_cast<float>(static_cast<int>(topLeft.X)),
                               static_cast<float>(static_cast<int>(topLeft.Y)),
                               static_cast<float>(static_cast<int>(bottomRight.X - topLeft.X)),
                               static_cast<float>(static_cast<int>(bottomRight.Y - topLeft.Y)));
    // A screen too small for a canvas still maps without dividing by zero.
    mCanvasRect.Size.X = std::max(mCanvasRect.Size.X, 1.0f);
    mCanvasRect.Size.Y = std::max(mCanvasRect.Size.Y, 1.0f);
}

Vector2 PaintStrokes::screenToTexture(const Vector2& p) const
{
    const float size = static_cast<float>(PaintCanvas::kSize);
    return Vector2((p.X - mCanvasRect.UpperLeft.X) * size / mCanvasRect.Size.X,
                   (p.Y - mCanvasRect.UpperLeft.Y) * size / mCanvasRect.Size.Y);
}

void PaintStrokes::touchDown(bool blocked)
{
    ++mFingerCount;
    if (mFingerCount == 1 && !blocked) mTapPending = 4;
}

void PaintStrokes::touchMoved(const Vector2& position, const Vector2& previous, bool blocked)
{
    mTapPending = 0;
    if (!blocked) mStrokeSegments.emplace_back(previous, position);
}

void PaintStrokes::touchUp(const Vector2& position)
{
    // An up whose down went to another screen must not count below zero.
    mFingerCount = std::max(0, mFingerCount - 1);
    if (mTapPending != 0) {
        mTapPending = 0;
        mStrokeSegments.emplace_back(position, position);
    }
}

void PaintStrokes::resetFingers()
{
    mFingerCount = 0;
    mTapPending = 0;
}

PaintStrokes::StepResult PaintStrokes::step(PaintCanvas& canvas, const PaintBrush& brush, int steps)
{
    StepResult result;
    float longest = 0.0f;
    if (!mStrokeSegments.empty()) {
        // The canvas as it was before the stroke's first stamp.
        if (!mStrokeDirtyRect.isValid()) canvas.storePotentialUndo();
        canvas.clearFrameDirtyRect();
        for (const auto& [from, to] : mStrokeSegments) {
            const Vector2 a = screenToTexture(from);
            const Vector2 b = screenToTexture(to);
            longest = std::max(longest, (a - b).length());
            canvas.blitBrush(a, b, brush, steps);
        }
        mStrokeSegments.clear();
        if (canvas.getFrameDirtyRect().isValid()) {
            mStrokeDirtyRect.expandToInclude(canvas.getFrameDirtyRect());
            canvas.uploadFrameDirtyRect();
        }
    }
    if (mFingerCount < 1) {
        if (mStrokeDirtyRect.isValid()) {
            mStrokeDirtyRect.clear();
            canvas.clearFrameDirtyRect();
            canvas.storeUndo();
            result.strokeEnded = true;
        }
    } else {
        result.soundOn = longest > kSoundMovement;
    }
    return result;
}

} // namespace Plonko
