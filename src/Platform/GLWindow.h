#pragma once

#include <string>

#include "Orvane/Math/Vector2.h"

struct SDL_Window;

namespace Platform {

// The game's one window, made for an OpenGL ES 1.1 context. Its picture is
// 480 x 320 points times a scale; the window opens at that many pixels and
// may be resized, the picture then being scaled to fit (see Letterbox).
class GLWindow {
public:
    static constexpr int kPointWidth = 480;
    static constexpr int kPointHeight = 320;
    static constexpr float kDefaultScale = 2.0f;

    // Throws std::runtime_error when the window cannot be made.
    GLWindow(const std::string& title, float scale);
    ~GLWindow();

    GLWindow(const GLWindow&) = delete;
    GLWindow& operator=(const GLWindow&) = delete;

    float getScale() const { return mScale; }
    Orvane::Vector2 getPointSize() const;
    // The picture in pixels: points x scale, rounded.
    int getPixelWidth() const { return mPixelWidth; }
    int getPixelHeight() const { return mPixelHeight; }

    // The window's current size in window coordinates, and in drawable pixels
    // (larger on high-density displays).
    Orvane::Vector2 getWindowSize() const;
    Orvane::Vector2 getDrawableSize() const;

    SDL_Window* getSdlWindow() const { return mWindow; }

private:
    SDL_Window* mWindow = nullptr;
    float mScale;
    int mPixelWidth;
    int mPixelHeight;
};

} // namespace Platform
