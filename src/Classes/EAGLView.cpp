/*
 * Keeps a colour framebuffer in step with the window's picture size and hands input on to the
 * screens. A tick calls setFramebuffer(), draws, then calls presentFramebuffer(). The GL methods
 * make the context current themselves, so callers need not do it first. For touches, mCovered
 * chooses between the screens and the cover; the same flag stops new commands.
 */
#include "Classes/EAGLView.h"

#include <cmath>
#include <cstdio>

#include <GLES/gl.h>

#include "Classes/DeviceHelpers.h"
#include "Orvane/IO/Log.h"
#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Platform/GLContext.h"
#include "Platform/GLWindow.h"
#include "Platform/Letterbox.h"

using Orvane::ScreenManager;

EAGLView::EAGLView(Platform::GLWindow& window) : mWindow(window) {}

EAGLView::~EAGLView()
{
    // The framebuffer goes while mContext is still held, since its GL objects can only be freed
    // with their context current.
    deleteFramebuffer();
    mContext.reset();
}

void EAGLView::setContext(std::shared_ptr<Platform::GLContext> context)
{
    if (context == mContext) return;
    // This must come before the move: it frees the old framebuffer through the old context, which
    // mContext still names here.
    deleteFramebuffer();
    mContext = std::move(context);
    Platform::GLContext::clearCurrent();
}

Orvane::Vector2 EAGLView::getBoundsSize() const
{
    return mWindow.getPointSize();
}

float EAGLView::getContentScaleFactor() const
{
    const float points = getBoundsSize().X;
    // A framebuffer 960 pixels wide over 480 points gives 2.0. The test on points also keeps a
    // window of no width from dividing by zero.
    return mFramebuffer.exists() && points > 0.0f ? static_cast<float>(mFramebuffer.getWidth()) / points
                                                  : DeviceHelpers::screenScale();
}

Orvane::Vector2 EAGLView::_pictureSizeForWindow() const
{
    return Platform::Letterbox::placeOnPixels(getBoundsSize(), mWindow.getDrawableSize()).Size;
}

void EAGLView::createFramebuffer()
{
    if (!mContext || mFramebuffer.exists()) return;
    mContext->makeCurrent();
    Orvane::Vector2 pixels = _pictureSizeForWindow();
    // A window with no room (minimised) keeps the picture it opened with.
    if (pixels.X < 1.0f || pixels.Y < 1.0f) pixels = getBoundsSize() * DeviceHelpers::screenScale();
    const unsigned int status =
        mFramebuffer.create(static_cast<int>(std::lround(pixels.X)), static_cast<int>(std::lround(pixels.Y)));
    if (status != Platform::ColorFramebuffer::kComplete) {
        Orvane::Log::errorf("Failed to make complete framebuffer object %x", static_cast<unsigned>(status));
    }
    // The new buffer starts out white, so a present before the first drawing shows a plain
    // picture.
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

void EAGLView::deleteFramebuffer()
{
    if (!mContext) return;
    mContext->makeCurrent();
    mFramebuffer.destroy();
}

void EAGLView::setFramebuffer()
{
    if (!mContext) return;
    mContext->makeCurrent();
    // A frame is drawn at the window's own pixels: after a resize the picture
    // is made again at the new size rather than the old one stretched.
    const Orvane::Vector2 wanted = _pictureSizeForWindow();
    // A picture under one pixel is not compared, so a minimised window does not have its
    // framebuffer remade on every tick. A 960 x 640 buffer with 1440 x 960 wanted is destroyed
    // here and created again below.
    if (mFramebuffer.exists() && wanted.X >= 1.0f && wanted.Y >= 1.0f &&
        (static_cast<float>(mFramebuffer.getWidth()) != wanted.X ||
         static_cast<float>(mFramebuffer.getHeight()) != wanted.Y)) {
        mFramebuffer.destroy();
    }
    if (!mFramebuffer.exists()) createFramebuffer();
    mFramebuffer.bind();
    glViewport(0, 0, getFramebufferWidth(), getFramebufferHeight());
}

bool EAGLView::presentFramebuffer()
{
    if (!mContext) return false;
    mContext->makeCurrent();
    return mContext->presentRenderbuffer(mFramebuffer);
}

void EAGLView::layoutSubviews()
{
    if (!mContext) return;
    mContext->makeCurrent();
    // The old one has to go first, because createFramebuffer() returns at once while a framebuffer
    // exists.
    deleteFramebuffer();
    createFramebuffer();
}

bool EAGLView::readPixels(std::vector<std::uint8_t>& rgba)
{
    if (!mContext || !mFramebuffer.exists()) return false;
    mContext->makeCurrent();
    return mFramebuffer.readPixels(rgba);
}

void EAGLView::touchesBegan(const std::vector<Platform::Touch>& touches)
{
    if (mCovered) {
        // Covered without a cover of its own, the view simply drops the touch.
        if (mCover != nullptr) mCover->touchesBegan(touches);
        return;
    }
    for (const Platform::Touch& t : touches) ScreenManager::touchDown(t.finger, t.position);
}

void EAGLView::touchesMoved(const std::vector<Platform::Touch>& touches)
{
    if (mCovered) {
        if (mCover != nullptr) mCover->touchesMoved(touches);
        return;
    }
    for (const Platform::Touch& t : touches) ScreenManager::touchMoved(t.finger, t.position, t.previousPosition);
}

void EAGLView::touchesEnded(const std::vector<Platform::Touch>& touches)
{
    if (mCovered) {
        if (mCover != nullptr) mCover->touchesEnded(touches);
        return;
    }
    for (const Platform::Touch& t : touches) ScreenManager::touchUp(t.finger, t.position);
}

void EAGLView::touchesCancelled(const std::vector<Platform::Touch>& touches)
{
    if (mCovered) {
        if (mCover != nullptr) mCover->touchesCancelled(touches);
        return;
    }
    for (const Platform::Touch& t : touches) ScreenManager::touchUp(t.finger, t.position);
}

void EAGLView::setCovered(bool covered, Platform::TouchHandler* cover)
{
    mCovered = covered;
    // The cover is not owned: it must outlive its use here, until a call with covered false sets
    // the pointer back to null.
    mCover = covered ? cover : nullptr;
    if (covered) ScreenManager::releaseCommands();
}

void EAGLView::commandBegan(Orvane::GameCommand command)
{
    if (mCovered) return;
    ScreenManager::commandBegan(command);
}

void EAGLView::commandEnded(Orvane::GameCommand command)
{
    // Only a command the screens heard begin ends there.
    ScreenManager::commandEnded(command);
}
