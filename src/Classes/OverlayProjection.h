#pragma once

// The shell's overlays draw over the screens in the view's points (origin
// top left, y down), whatever projection the screens left behind: this sets
// that projection while it lives and gives both matrices back after.
class OverlayProjection {
public:
    OverlayProjection(float width, float height);
    ~OverlayProjection();

    OverlayProjection(const OverlayProjection&) = delete;
    OverlayProjection& operator=(const OverlayProjection&) = delete;
};
