#pragma once

#include <cstdint>
#include <functional>

namespace Platform {

class MainLoop;

// A periodic main-thread tick in step with the display (60 Hz): the callback
// runs every frameInterval refreshes while the link is on a main loop.
class DisplayLink {
public:
    explicit DisplayLink(std::function<void()> callback) : mCallback(std::move(callback)) {}
    ~DisplayLink() { invalidate(); }

    DisplayLink(const DisplayLink&) = delete;
    DisplayLink& operator=(const DisplayLink&) = delete;

    // Refreshes per tick; values below 1 are ignored.
    void setFrameInterval(int interval);
    int getFrameInterval() const { return mFrameInterval; }

    // The first tick is due at once.
    void addToRunLoop(MainLoop& loop);
    // Takes the link off its loop; it never ticks again.
    void invalidate();
    bool isValid() const { return mLoop != nullptr; }

    // Used by the main loop.
    // A copy runs, so the callback may invalidate or even delete the link.
    void fire()
    {
        std::function<void()> callback = mCallback;
        if (callback) callback();
    }
    std::uint64_t getNextDue() const { return mNextDue; }
    void setNextDue(std::uint64_t due) { mNextDue = due; }

private:
    std::function<void()> mCallback;
    int mFrameInterval = 1;
    MainLoop* mLoop = nullptr;
    std::uint64_t mNextDue = 0;  // clock units of the loop's clock
};

} // namespace Platform
