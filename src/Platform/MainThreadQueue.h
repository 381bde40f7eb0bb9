#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace Platform {

// Work handed to the main thread: any thread posts, the main loop drains.
// Results of worker threads and transfers come back this way.
class MainThreadQueue {
public:
    // The queue the main loop drains.
    static MainThreadQueue& getShared();

    MainThreadQueue() = default;
    MainThreadQueue(const MainThreadQueue&) = delete;
    MainThreadQueue& operator=(const MainThreadQueue&) = delete;

    // Any thread. The wake handler (if set) runs after the work is queued.
    void post(std::function<void()> work);
    // Main thread: runs, in posting order, the work queued before the call;
    // work posted meanwhile waits for the next drain. Returns how much ran.
    std::size_t drain();
    std::size_t size() const;

    // Called on the posting thread so that a sleeping loop wakes up; must be
    // safe to call from any thread. Empty: no wake-up.
    void setWakeHandler(std::function<void()> handler);

private:
    mutable std::mutex mMutex;
    std::deque<std::function<void()>> mWork;
    std::function<void()> mWakeHandler;
};

} // namespace Platform
