#include "Platform/GLContext.h"

#include <GLES/gl.h>
#include <SDL.h>

#include "Orvane/IO/Log.h"
#include "Platform/ColorFramebuffer.h"
#include "Platform/GLWindow.h"
#include "Platform/Letterbox.h"

namespace Platform {

std::unique_ptr<GLContext> GLContext::create(GLWindow& window)
{
    SDL_Window* w = window.getSdlWindow();
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
    SDL_GLContext drawing = SDL_GL_CreateContext(w);
    if (drawing == nullptr) {
        Orvane::Log::errorf("GLContext: no OpenGL ES 1.1 context: %s", SDL_GetError());
        return nullptr;
    }
    // SDL left the new context current: the presenting one shares with it.
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
    SDL_GLContext presenting = SDL_GL_CreateContext(w);
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
    if (presenting == nullptr) {
        Orvane::Log::errorf("GLContext: no presenting context: %s", SDL_GetError());
        SDL_GL_MakeCurrent(w, nullptr);
        SDL_GL_DeleteContext(drawing);
        return nullptr;
    }
    // The main loop keeps the 60 Hz itself; waiting for the display in the
    // swap as well would make frames miss their turn.
    SDL_GL_SetSwapInterval(0);
    SDL_GL_MakeCurrent(w, nullptr);
    return std::unique_ptr<GLContext>(new GLContext(window, drawing, presenting));
}

GLContext::GLContext(GLWindow& window, void* drawing, void* presenting)
    : mWindow(window), mDrawing(drawing), mPresenting(presenting)
{
}

GLContext::~GLContext()
{
    const SDL_GLContext current = SDL_GL_GetCurrentContext();
    if (current == mDrawing || current == mPresenting) SDL_GL_MakeCurrent(mWindow.getSdlWindow(), nullptr);
    SDL_GL_DeleteContext(mPresenting);
    SDL_GL_DeleteContext(mDrawing);
}

bool GLContext::makeCurrent()
{
    if (SDL_GL_MakeCurrent(mWindow.getSdlWindow(), mDrawing) != 0) {
        Orvane::Log::errorf("GLContext: cannot make the context current: %s", SDL_GetError());
        return false;
    }
    return true;
}

bool GLContext::isCurrent() const
{
    return SDL_GL_GetCurrentContext() == mDrawing;
}

void GLContext::clearCurrent()
{
    SDL_GL_MakeCurrent(SDL_GL_GetCurrentWindow(), nullptr);
}

bool GLContext::presentRenderbuffer(const ColorFramebuffer& framebuffer)
{
    if (!framebuffer.exists()) return false;
    SDL_Window* w = mWindow.getSdlWindow();
    // What was drawn must reach the shared texture before the other context reads it.
    if (SDL_GL_GetCurrentContext() == mDrawing) glFlush();
    if (SDL_GL_MakeCurrent(w, mPresenting) != 0) return false;

    const Orvane::Vector2 drawable = mWindow.getDrawableSize();
    const Orvane::Vector2 picture(static_cast<float>(framebuffer.getWidth()),
                                  static_cast<float>(framebuffer.getHeight()));
    // The view draws the picture at the size it has here, so it is shown
    // pixel for pixel; a picture of another size (one still standing from
    // before a resize) is scaled to fit.
    const Orvane::Rect r = Letterbox::placeOnPixels(picture, drawable);

    glViewport(0, 0, static_cast<GLsizei>(drawable.X), static_cast<GLsizei>(drawable.Y));
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrthof(0.0f, drawable.X, drawable.Y, 0.0f, -1.0f, 1.0f);  // y down, like the window
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    // Texture rows start at the bottom of the picture.
    const float u = picture.X / static_cast<float>(framebuffer.getTextureWidth());
    const float v = picture.Y / static_cast<float>(framebuffer.getTextureHeight());
    const float left = r.UpperLeft.X;
    const float top = r.UpperLeft.Y;
    const float right = left + r.Size.X;
    const float bottom = top + r.Size.Y;
    const GLfloat vertices[] = {left, top, right, top, left, bottom, right, bottom};
    const GLfloat texCoords[] = {0.0f, v, u, v, 0.0f, 0.0f, u, 0.0f};

    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, framebuffer.getColorTexture());
    // Shown at its own size on whole pixels (every frame the view draws),
    // the picture is copied pixel for pixel: at each pixel centre linear
    // filtering weighs one texel alone, so nearest sampling shows the same,
    // and llvmpipe does it in about two thirds of the time. Scaled, it is filtered.
    const bool oneToOne = r.Size.X == picture.X && r.Size.Y == picture.Y;
    const GLint filter = oneToOne ? GL_NEAREST : GL_LINEAR;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, vertices);
    glTexCoordPointer(2, GL_FLOAT, 0, texCoords);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glBindTexture(GL_TEXTURE_2D, 0);

    SDL_GL_SwapWindow(w);
    return SDL_GL_MakeCurrent(w, mDrawing) == 0;
}

} // namespace Platform
