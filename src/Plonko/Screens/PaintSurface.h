#pragma once

namespace Plonko {

// Where the paint canvas shows: the canvas writes its own pixel copy and asks
// the surface to bring a rectangle of it (or all of it) onto the screen. The
// editor's surface uploads into the skin texture; tests record the calls.
class PaintSurface {
public:
    virtual ~PaintSurface() = default;
    // Texels [x, x + width) x [y, y + height) of the canvas, inside it.
    virtual void uploadRect(int x, int y, int width, int height) = 0;
    virtual void uploadAll() = 0;
};

} // namespace Plonko
