/*
 * Passes work between threads under one mutex, which is released before the wake handler or any
 * work runs, so both may use the queue again without deadlock.
 */
#include "Platform/MainThreadQueue.h"

namespace Platform {

MainThreadQueue& MainThreadQueue::getShared()
{
    static MainThreadQueue shared;
    return shared;
}

void MainThreadQueue::post(std::function<void()> work)
{
    std::function<void()> wake;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mWork.push_back(std::move(work));
        // Copied under the lock, so a concurrent setWakeHandler() cannot change it during the
        // call.
        wake = mWakeHandler;
    }
    if (wake) wake();
}

std::size_t MainThreadQueue::drain()
{
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // Takes the whole backlog, leaving mWork empty for new posts.
        batch.swap(mWork);
    }
    for (std::function<void()>& work : batch) {
        if (work) work();
    }
    return batch.size();
}

std::size_t MainThreadQueue::size() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mWork.size();
}

void MainThreadQueue::setWakeHandler(std::function<void()> handler)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mWakeHandler = std::move(handler);
}

} // namespace Platform
