#pragma once

union SDL_Event;

namespace Platform {

// Something that reads the window system's events; the main loop hands every
// event to each registered handler in registration order.
class EventHandler {
public:
    virtual ~EventHandler() = default;
    virtual void handleEvent(const SDL_Event& event) = 0;
};

} // namespace Platform
