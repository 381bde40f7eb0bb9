#pragma once

#include <functional>

#include "Platform/EventHandler.h"

namespace Platform {

// The keyboard's way back: Escape pressed (a repeat does not count) calls
// the handler while one is set. The main loop hands it the window's events.
class BackKey : public EventHandler {
public:
    void setHandler(std::function<void()> handler) { mHandler = std::move(handler); }
    void handleEvent(const SDL_Event& event) override;

private:
    std::function<void()> mHandler;
};

} // namespace Platform
