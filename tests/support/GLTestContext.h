#pragma once

#include <string>
#include <vector>

#include "Orvane/Graphics/Color.h"

struct SDL_Window;

namespace PlonkoTest {

// A hidden SDL window with an OpenGL ES 1.1 context of the given size, made
// current for as long as the object lives. On the offscreen video driver this
// renders for real (Mesa llvmpipe), so drawings can be read back.
class GLTestContext {
public:
    GLTestContext(int width, int height);
    ~GLTestContext();
    GLTestContext(const GLTestContext&) = delete;
    GLTestContext& operator=(const GLTestContext&) = delete;

    // False when no context could be made; `error()` says why.
    bool ok() const { return mContext != nullptr; }
    const std::string& error() const { return mError; }
    int width() const { return mWidth; }
    int height() const { return mHeight; }

    // Viewport over the whole window and an orthographic projection in which
    // one unit is `pixelsPerUnit` pixels, origin at the lower-left corner, y up.
    void setPixelProjection(float pixelsPerUnit = 1.0f);
    // Viewport over the whole window, one unit per pixel, origin at the top-left
    // corner and y down, as the screens draw.
    void setScreenProjection();
    // Clears colour to the given bytes.
    void clear(const Orvane::Color& c);

    // One pixel in window coordinates: x from the left, y up from the bottom row.
    Orvane::Color readPixel(int x, int y) const;
    // A w x h block whose lower-left pixel is (x, y), returned top row first.
    std::vector<Orvane::Color> readImage(int x, int y, int w, int h) const;

private:
    SDL_Window* mWindow = nullptr;
    void* mContext = nullptr;
    int mWidth = 0;
    int mHeight = 0;
    std::string mError;
};

} // namespace PlonkoTest
