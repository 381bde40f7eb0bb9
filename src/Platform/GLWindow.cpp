#include "Platform/GLWindow.h"

#include <cmath>
#include <stdexcept>

#include <SDL.h>

namespace Platform {

GLWindow::GLWindow(const std::string& title, float scale)
    : mScale(scale),
      mPixelWidth(static_cast<int>(std::lround(kPointWidth * scale))),
      mPixelHeight(static_cast<int>(std::lround(kPointHeight * scale)))
{
    if (!(scale > 0.0f) || mPixelWidth < 1 || mPixelHeight < 1) throw std::runtime_error("bad window scale");

    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);

    mWindow = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, mPixelWidth,
                               mPixelHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (mWindow == nullptr) throw std::runtime_error(std::string("cannot open the window: ") + SDL_GetError());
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

} // namespace Platform
