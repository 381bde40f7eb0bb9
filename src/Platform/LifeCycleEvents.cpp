/*
 * Maps SDL events onto five transition methods that form a small state machine. Each method
 * returns unless the current state permits its change, then stores the new state before calling
 * the listener, so repeated events stay silent and a listener that asks for the state sees the new
 * one.
 */
#include "Platform/LifeCycleEvents.h"

#include <SDL.h>

namespace Platform {

void LifeCycleEvents::handleEvent(const SDL_Event& event)
{
    if (event.type == SDL_QUIT) {
        terminate();
        return;
    }
    if (event.type != SDL_WINDOWEVENT) return;
    switch (event.window.event) {
    case SDL_WINDOWEVENT_FOCUS_LOST:
        resignActive();
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_HIDDEN:
        enterBackground();
        break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SHOWN:
        enterForeground();
        becomeActive();
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        // becomeActive works only from Inactive, so focus gained in the background must pass
        // through the foreground first.
        if (mState == State::Background) enterForeground();
        becomeActive();
        break;
    default:
        break;
    }
}

void LifeCycleEvents::resignActive()
{
    if (mState != State::Active) return;
    mState = State::Inactive;
    mListener.applicationWillResignActive();
}

void LifeCycleEvents::enterBackground()
{
    if (mState == State::Background || mState == State::Terminated) return;
    // Reports the resignation first when still active; from Inactive it does nothing.
    resignActive();
    mState = State::Background;
    mListener.applicationDidEnterBackground();
}

void LifeCycleEvents::enterForeground()
{
    if (mState != State::Background) return;
    mState = State::Inactive;
    mListener.applicationWillEnterForeground();
}

void LifeCycleEvents::becomeActive()
{
    if (mState != State::Inactive) return;
    mState = State::Active;
    mListener.applicationDidBecomeActive();
}

void LifeCycleEvents::terminate()
{
    if (mState == State::Terminated) return;
    // Reached from any other state without the resign or background calls, and final: no other
    // method leaves it.
    mState = State::Terminated;
    mListener.applicationWillTerminate();
}

} // namespace Platform
