#pragma once

#include <functional>

#include "Platform/EventHandler.h"

namespace Platform {

class GLWindow;

// The window system wants the window's picture again though nothing new was
// drawn: part of the window came out from under another window, or the
// window changed size (X then shows none of the old picture), and the
// window system kept no copy. Calls the handler then, while one is set; the
// main loop hands it the window's events.
class WindowExposure : public EventHandler {
public:
    explicit WindowExposure(const GLWindow& window) : mWindow(window) {}

    void setHandler(std::function<void()> handler) { mHandler = std::move(handler); }
    void handleEvent(const SDL_Event& event) override;

private:
    const GLWindow& mWindow;
    std::function<void()> mHandler;
};

} // namespace Platform
