#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Orvane/Math/Vector2.h"
#include "Platform/ColorFramebuffer.h"
#include "Platform/CommandHandler.h"
#include "Platform/TouchHandler.h"

namespace Platform {
class GLContext;
class GLWindow;
} // namespace Platform

// The one view the game draws on: a framebuffer object that the frame loop
// binds at the start of a tick and presents at its end, as large as the
// 480 x 320 points fit in the window's drawable pixels (Letterbox), so that
// the picture is drawn at the window's own pixels at every size; it is made
// again when a tick starts at another window size. Touches enter here and
// go to the screen stack with their finger id and position in points, and
// so do the commands of keys and controller buttons. Every GL operation is
// skipped while the view has no context.
class EAGLView : public Platform::TouchHandler, public Platform::CommandHandler {
public:
    explicit EAGLView(Platform::GLWindow& window);
    ~EAGLView() override;

    EAGLView(const EAGLView&) = delete;
    EAGLView& operator=(const EAGLView&) = delete;

    const std::shared_ptr<Platform::GLContext>& getContext() const { return mContext; }
    // A different context drops the framebuffer of the old one and leaves no
    // context current; the same context again changes nothing.
    void setContext(std::shared_ptr<Platform::GLContext> context);

    void createFramebuffer();
    void deleteFramebuffer();
    // Makes the context current, creates the framebuffer when missing or of
    // another size than the window's picture, binds it and sets the viewport
    // to the whole of it.
    void setFramebuffer();
    // False without a context.
    virtual bool presentFramebuffer();
    // Makes the framebuffer again at the size of the moment.
    void layoutSubviews();

    int getFramebufferWidth() const { return mFramebuffer.getWidth(); }
    int getFramebufferHeight() const { return mFramebuffer.getHeight(); }
    unsigned int getDefaultFramebuffer() const { return mFramebuffer.getFramebuffer(); }
    // The colour buffer (a texture, so that it can be shown scaled).
    unsigned int getColorRenderbuffer() const { return mFramebuffer.getColorTexture(); }

    // The view's size in points and its pixels per point (those of the
    // framebuffer; the start-up scale while there is none).
    Orvane::Vector2 getBoundsSize() const;
    float getContentScaleFactor() const;
    Platform::GLWindow& getWindow() const { return mWindow; }

    // The picture as RGBA, top row first; false without a context or framebuffer.
    bool readPixels(std::vector<std::uint8_t>& rgba);

    void touchesBegan(const std::vector<Platform::Touch>& touches) override;
    void touchesMoved(const std::vector<Platform::Touch>& touches) override;
    void touchesEnded(const std::vector<Platform::Touch>& touches) override;
    // A cancelled finger is released just like a lifted one.
    void touchesCancelled(const std::vector<Platform::Touch>& touches) override;
    void commandBegan(Orvane::GameCommand command) override;
    void commandEnded(Orvane::GameCommand command) override;
    // While a page of the platform covers the game, no touch or command
    // reaches the screens (touches go to the cover's own controls, when it
    // has any; the page has its own keys), and what was held is let go.
    void setCovered(bool covered, Platform::TouchHandler* cover = nullptr);
    bool isCovered() const { return mCovered; }

private:
    // The picture's whole-pixel size in the window's drawable of the moment.
    Orvane::Vector2 _pictureSizeForWindow() const;

    Platform::GLWindow& mWindow;
    std::shared_ptr<Platform::GLContext> mContext;
    Platform::ColorFramebuffer mFramebuffer;
    bool mCovered = false;
    Platform::TouchHandler* mCover = nullptr;
};
