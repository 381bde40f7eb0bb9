#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "Orvane/Graphics/Rect.h"
#include "Platform/TouchHandler.h"

namespace Orvane {
class Texture;
}

// The game's back button over its still picture while a page of the desktop
// helper loads and its window is not shown yet: the screens' back button
// picture, where the screens keep theirs (top left). The touches of the
// covered view come here; a finger pressed and lifted on it calls back.
// Main thread, GL context current while drawing.
class CoverBackButton : public Platform::TouchHandler {
public:
    explicit CoverBackButton(std::function<void()> pressed);
    ~CoverBackButton() override;

    CoverBackButton(const CoverBackButton&) = delete;
    CoverBackButton& operator=(const CoverBackButton&) = delete;

    // Where it lies, in points (the screens' coordinates).
    static Orvane::Rect bounds();
    // Draws it over a picture of width x height points.
    void draw(float width, float height);

    void touchesBegan(const std::vector<Platform::Touch>& touches) override;
    void touchesMoved(const std::vector<Platform::Touch>&) override {}
    void touchesEnded(const std::vector<Platform::Touch>& touches) override;
    void touchesCancelled(const std::vector<Platform::Touch>& touches) override;

private:
    std::function<void()> mPressed;
    std::shared_ptr<Orvane::Texture> mTexture;
    bool mTextureTried = false;
    // The finger that went down on it; -1 when none.
    int mFinger = -1;
};
