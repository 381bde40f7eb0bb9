/*
 * Brings up SDL video, a hidden window and an OpenGL ES 1.1 context, then clears and reads back
 * through the current context. A failed step undoes the earlier ones and leaves the context null
 * with SDL's message kept, so a caller has to check for that before any drawing. Either projection
 * setter replaces the viewport and both matrices.
 */
#include "support/GLTestContext.h"

#include <algorithm>

#include <SDL2/SDL.h>
#include <GLES/gl.h>

namespace PlonkoTest {

GLTestContext::GLTestContext(int width, int height) : mWidth(width), mHeight(height)
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        mError = SDL_GetError();
        return;
    }
    // SDL applies these attributes when it creates the window and context, so they must be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    mWindow = SDL_CreateWindow("test", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (mWindow == nullptr) {
        mError = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return;
    }
    mContext = SDL_GL_CreateContext(mWindow);
    if (mContext == nullptr || SDL_GL_MakeCurrent(mWindow, mContext) != 0) {
        // Copied before the clean-up calls, which may overwrite SDL's own message.
        mError = SDL_GetError();
        if (mContext != nullptr) SDL_GL_DeleteContext(mContext);
        mContext = nullptr;
        SDL_DestroyWindow(mWindow);
        mWindow = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return;
    }
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    setPixelProjection();
}

GLTestContext::~GLTestContext()
{
    // A null context means the constructor already released whatever it had taken.
    if (mContext == nullptr) return;
    SDL_GL_MakeCurrent(mWindow, nullptr);
    SDL_GL_DeleteContext(mContext);
    SDL_DestroyWindow(mWindow);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void GLTestContext::setPixelProjection(float pixelsPerUnit)
{
    glViewport(0, 0, mWidth, mHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // At 2 pixels per unit, a window 200 pixels wide spans 0 to 100 units.
    glOrthof(0.0f, mWidth / pixelsPerUnit, 0.0f, mHeight / pixelsPerUnit, -1.0f, 1.0f);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void GLTestContext::setScreenProjection()
{
    glViewport(0, 0, mWidth, mHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrthof(0.0f, static_cast<float>(mWidth), static_cast<float>(mHeight), 0.0f, -1.0f, 1.0f);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void GLTestContext::clear(const Orvane::Color& c)
{
    glClearColor(c.R / 255.0f, c.G / 255.0f, c.B / 255.0f, c.A / 255.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

Orvane::Color GLTestContext::readPixel(int x, int y) const
{
    Orvane::Color c;
    // GL writes four bytes straight into the object, so Color must be laid out as R, G, B, A.
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &c);
    return c;
}

std::vector<Orvane::Color> GLTestContext::readImage(int x, int y, int w, int h) const
{
    std::vector<Orvane::Color> bottomUp(static_cast<std::size_t>(w) * h);
    glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    std::vector<Orvane::Color> topDown(bottomUp.size());
    for (int row = 0; row < h; ++row) {
        // GL hands back the bottom row first: with h = 3, row 0 lands in row 2 and row 2 in row 0.
        std::copy(bottomUp.begin() + static_cast<std::ptrdiff_t>(row) * w,
                  bottomUp.begin() + static_cast<std::ptrdiff_t>(row + 1) * w,
                  topDown.begin() + static_cast<std::ptrdiff_t>(h - 1 - row) * w);
    }
    return topDown;
}

} // namespace PlonkoTest
