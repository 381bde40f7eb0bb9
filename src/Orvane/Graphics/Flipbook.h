#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Orvane/Graphics/Rect.h"
#include "Orvane/Graphics/Texture.h"

namespace Orvane {

// A frame animation over one texture cut into a grid of equal tiles, read
// from a flipbook file; update advances it and loops to the first frame. The
// owner draws mTexture with the current frame's rectangle.
class Flipbook {
public:
    struct FlipbookFrame {
        float duration = 0.0f; // seconds
        Rect uvs;              // the tile's texture rectangle
    };

    // A file that cannot be read, has the wrong root, no frames, no frame with
    // a positive duration, or fewer than one column or row leaves an empty
    // flipbook after a console line. Texture loading failures are thrown.
    explicit Flipbook(const std::string& fileName);

    // Advances by elapsed seconds, skipping frames as needed; nothing happens
    // without frames.
    void update(float elapsed);

    std::shared_ptr<Texture> mTexture;
    std::vector<FlipbookFrame> mFrames;
    int mCurrentFrame = 0;
    float mFrameTimeLeft = 0.0f;
};

} // namespace Orvane
