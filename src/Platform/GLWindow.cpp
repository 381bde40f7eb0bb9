/*
 * Opens the SDL window with the pixel format and profile that an ES 1.1 context needs, and moves
 * it in and out of full screen. Full screen takes one of two routes: a request through SDL, or,
 * where no window manager would answer, placing the window over its display by hand.
 * mOwnFullScreen records the second route and mWindowed the place to return to, so leaving undoes
 * the route that was taken.
 */
#include "Platform/GLWindow.h"

#include <algorithm>
#include <stdexcept>

#include <SDL.h>

#include "Orvane/IO/Log.h"
#include "Platform/WindowManagerCheck.h"

namespace Platform {

GLWindow::GLWindow(const std::string& title, int width, int height, bool fullScreen, bool maximized)
{
    if (width < 1 || height < 1) throw std::runtime_error("bad window size");

    // SDL keeps these attributes outside any window, so they are reset first to drop earlier
    // settings, and set before SDL_CreateWindow because it reads them when it makes an OpenGL
    // window.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    // Full screen from the start: made so before it is shown, so that the
    // window size it comes back to is the one given.
    if (fullScreen) flags |= SDL_WINDOW_HIDDEN;
    if (maximized) flags |= SDL_WINDOW_MAXIMIZED;
    mWindow = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (mWindow == nullptr) throw std::runtime_error(std::string("cannot open the window: ") + SDL_GetError());
    if (fullScreen) {
        setFullScreen(true);
        SDL_ShowWindow(mWindow);
    }
}

GLWindow::~GLWindow()
{
    SDL_DestroyWindow(mWindow);
}

Orvane::Vector2 GLWindow::getPointSize() const
{
    return Orvane::Vector2(static_cast<float>(kPointWidth), static_cast<float>(kPointHeight));
}

Orvane::Vector2 GLWindow::getWindowSize() const
{
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(mWindow, &w, &h);
    return Orvane::Vector2(static_cast<float>(w), static_cast<float>(h));
}

Orvane::Vector2 GLWindow::getDrawableSize() const
{
    int w = 0;
    int h = 0;
    SDL_GL_GetDrawableSize(mWindow, &w, &h);
    return Orvane::Vector2(static_cast<float>(w), static_cast<float>(h));
}

// A width or height of zero or less leaves the window as it is.
void GLWindow::setWindowSize(int width, int height)
{
    if (width > 0 && height > 0) SDL_SetWindowSize(mWindow, width, height);
}

bool GLWindow::setFullScreen(bool fullScreen)
{
    // Past this line the request is a real change. That is why the next branch can leave full
    // screen on mOwnFullScreen alone, without looking at the argument.
    if (fullScreen == isFullScreen()) return true;
    if (mOwnFullScreen) {
        // Back where it was, as a window manager would put it.
        mOwnFullScreen = false;
        SDL_SetWindowSize(mWindow, mWindowed.w, mWindowed.h);
        SDL_SetWindowPosition(mWindow, mWindowed.x, mWindowed.y);
        return true;
    }
    if (fullScreen && !WindowManagerCheck::managed(mWindow)) {
        // SDL asks the window manager for full screen, and with none there
        // nobody answers: the window covers its display itself.
        SDL_Rect display{};
        // SDL answers a negative index when it cannot tell the display; the first display, 0, is
        // taken then.
        if (SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(mWindow), 0), &display) != 0) {
            Orvane::Log::warningf("the window cannot be made full screen: %s", SDL_GetError());
            return false;
        }
        // The place must be read before the window is moved, or mWindowed would hold the display's
        // rectangle and there would be no way back.
        SDL_GetWindowPosition(mWindow, &mWindowed.x, &mWindowed.y);
        SDL_GetWindowSize(mWindow, &mWindowed.w, &mWindowed.h);
        mOwnFullScreen = true;
        SDL_SetWindowPosition(mWindow, display.x, display.y);
        SDL_SetWindowSize(mWindow, display.w, display.h);
        SDL_RaiseWindow(mWindow);
        return true;
    }
    if (SDL_SetWindowFullscreen(mWindow, fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        Orvane::Log::warningf("the window cannot be made %s: %s", fullScreen ? "full screen" : "a window again",
                              SDL_GetError());
        return false;
    }
    return true;
}

bool GLWindow::isFullScreen() const
{
    // SDL's desktop full screen flag contains the SDL_WINDOW_FULLSCREEN bit, so this one test
    // holds for it too.
    return mOwnFullScreen || (SDL_GetWindowFlags(mWindow) & SDL_WINDOW_FULLSCREEN) != 0;
}

} // namespace Platform
