#pragma once

#include <memory>

namespace Platform {

class ColorFramebuffer;
class GLWindow;

// An OpenGL ES 1.1 context drawing for a window. Presenting draws a colour
// framebuffer's picture into the window, centred between black bars (at its
// own size when it is the size that fits, else scaled to fit), through a second
// context that shares its objects, so no drawing state of this one changes.
class GLContext {
public:
    // Null (with the reason printed) when the driver gives no ES 1.1 context.
    // The new context is not left current.
    static std::unique_ptr<GLContext> create(GLWindow& window);
    ~GLContext();

    GLContext(const GLContext&) = delete;
    GLContext& operator=(const GLContext&) = delete;

    bool makeCurrent();
    bool isCurrent() const;
    // Leaves no context current.
    static void clearCurrent();

    // Shows the picture of the framebuffer in the window; this context is
    // current again afterwards. False when it could not be shown.
    bool presentRenderbuffer(const ColorFramebuffer& framebuffer);

    GLWindow& getWindow() const { return mWindow; }

private:
    GLContext(GLWindow& window, void* drawing, void* presenting);

    GLWindow& mWindow;
    void* mDrawing;     // SDL_GLContext
    void* mPresenting;  // SDL_GLContext sharing the drawing context's objects
};

} // namespace Platform
