#pragma once

#include "Platform/EventHandler.h"

namespace Platform {

// Turns the window system's events into the application's life cycle:
// focus lost -> resigning active; minimised -> (resigning active and) the
// background; restored -> foreground, then active; focus gained -> active;
// quit (closing the window, SIGTERM, SIGINT) -> terminate. Each change is
// reported once, in that order, whatever the window system repeats.
class LifeCycleEvents : public EventHandler {
public:
    class Listener {
    public:
        virtual ~Listener() = default;
        virtual void applicationWillResignActive() = 0;
        virtual void applicationDidEnterBackground() = 0;
        virtual void applicationWillEnterForeground() = 0;
        virtual void applicationDidBecomeActive() = 0;
        virtual void applicationWillTerminate() = 0;
    };

    enum class State { Active, Inactive, Background, Terminated };

    explicit LifeCycleEvents(Listener& listener) : mListener(listener) {}

    void handleEvent(const SDL_Event& event) override;

    // The same changes, for a script or a test.
    void resignActive();
    void enterBackground();
    void enterForeground();
    void becomeActive();
    void terminate();

    State getState() const { return mState; }

private:
    Listener& mListener;
    State mState = State::Active;
};

} // namespace Platform
