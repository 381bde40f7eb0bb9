#pragma once

#include <vector>

#include "Orvane/Math/Vector2.h"

namespace Platform {

// One finger of a touch event. Positions are in view points (480 x 320 for the
// whole picture, origin top left, y down).
struct Touch {
    int finger = 0;  // stable from the finger's first contact to its end
    Orvane::Vector2 position;
    Orvane::Vector2 previousPosition;  // where the finger was at its previous event
};

// What receives touches: the fingers that changed, by phase.
class TouchHandler {
public:
    virtual ~TouchHandler() = default;
    virtual void touchesBegan(const std::vector<Touch>& touches) = 0;
    virtual void touchesMoved(const std::vector<Touch>& touches) = 0;
    virtual void touchesEnded(const std::vector<Touch>& touches) = 0;
    // The window system took the fingers away (focus lost, window hidden).
    virtual void touchesCancelled(const std::vector<Touch>& touches) = 0;
};

} // namespace Platform
