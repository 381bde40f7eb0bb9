#pragma once

#include <utility>
#include <vector>

#include "Orvane/Graphics/Rect.h"
#include "Orvane/Math/AABB.h"
#include "Orvane/Math/Vector2.h"

namespace Plonko {

class PaintBrush;
class PaintCanvas;

// Strokes of the paint editor: the canvas square on the screen, the finger
// movements of every finger (and taps) queued by the touch handlers, and the
// once-a-frame step that stamps them, shows what changed, and ends a stroke
// (one undo level) in the first frame without a finger down.
class PaintStrokes {
public:
    // What one frame's step found.
    struct StepResult {
        bool strokeEnded = false; // a new undo level was stored
        bool soundOn = false;     // a finger moves more than 2 texels this frame
    };

    // The canvas square: 0.8 x the screen height, centred on the screen, in
    // whole pixels (256 x 256 on a 480 x 320 screen, a texel a pixel).
    void setScreenSize(const Orvane::Vector2& screenSize);
    const Orvane::Rect& getCanvasRect() const { return mCanvasRect; }
    // A screen point in canvas texels (not clamped).
    Orvane::Vector2 screenToTexture(const Orvane::Vector2& p) const;

    // The touch slots; blocked is true while the colour picker is shown
    // (no tap starts and no movement is queued then).
    void touchDown(bool blocked);
    void touchMoved(const Orvane::Vector2& position, const Orvane::Vector2& previous, bool blocked);
    void touchUp(const Orvane::Vector2& position);
    // Every finger is gone (the screen was covered); queued segments stay.
    void resetFingers();

    StepResult step(PaintCanvas& canvas, const PaintBrush& brush, int steps);

    bool isStrokeInProgress() const { return mStrokeDirtyRect.isValid(); }
    int getFingerCount() const { return mFingerCount; }
    std::size_t getQueuedSegments() const { return mStrokeSegments.size(); }

private:
    Orvane::Rect mCanvasRect{0.0f, 0.0f, 256.0f, 256.0f};
    int mFingerCount = 0;
    // Non-zero while the first finger of a touch is down and has not moved.
    int mTapPending = 0;
    std::vector<std::pair<Orvane::Vector2, Orvane::Vector2>> mStrokeSegments;
    // Grows by each frame's written rectangle; valid while a stroke lasts.
    Orvane::AABB mStrokeDirtyRect;
};

} // namespace Plonko
