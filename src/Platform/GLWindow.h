#pragma once

#include <string>

#include "Orvane/Math/Vector2.h"

struct SDL_Window;

namespace Platform {

// The game's one window, made for an OpenGL ES 1.1 context. Its picture is
// 480 x 320 points, drawn at the window's own pixels (see EAGLView); the
// window opens at a given size, may be resized, and may be made full screen
// as the window manager's own full screen does (the whole desktop, without
// changing the display's mode); where no window manager runs, the window
// covers its display itself and goes back to its place after.
class GLWindow {
public:
    static constexpr int kPointWidth = 480;
    static constexpr int kPointHeight = 320;
    static constexpr float kDefaultScale = 2.0f;

    // A window of that size in window coordinates, full screen or maximised
    // at once when asked. Throws std::runtime_error when the window cannot be made.
    GLWindow(const std::string& title, int width, int height, bool fullScreen = false, bool maximized = false);
    ~GLWindow();

    GLWindow(const GLWindow&) = delete;
    GLWindow& operator=(const GLWindow&) = delete;

    Orvane::Vector2 getPointSize() const;

    // The window's current size in window coordinates, and in drawable pixels
    // (larger on high-density displays).
    Orvane::Vector2 getWindowSize() const;
    Orvane::Vector2 getDrawableSize() const;
    // Resizes the window (out of full screen: the size it comes back to).
    void setWindowSize(int width, int height);

    // False, logged, when the window system refuses.
    bool setFullScreen(bool fullScreen);
    bool isFullScreen() const;

    SDL_Window* getSdlWindow() const { return mWindow; }

private:
    struct Place {
        int x = 0;
        int y = 0;
        int w = 0;
        int h = 0;
    };

    SDL_Window* mWindow = nullptr;
    // Full screen made by the window itself, where no window manager makes
    // it (see WindowManagerCheck); the place it came from.
    bool mOwnFullScreen = false;
    Place mWindowed;
};

} // namespace Platform
