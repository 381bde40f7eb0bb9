/*
 * Sends small HEAD requests from two background threads while downloads are running but no data
 * has arrived for a while. The download calls only update counts under mDataLock and post the
 * timer and thread work to the main thread. There the state goes from Idle to Armed when the timer
 * is set, to Running when it fires, and back to Idle once the last download ends. Suspending skips
 * the requests without stopping the threads.
 */
#include "Vexo/Network/VexoDownloadHelper.h"

#include <chrono>
#include <cstdlib>

#include "Orvane/IO/Log.h"
#include "Platform/HttpClient.h"
#include "Platform/MainThreadQueue.h"
#include "Platform/TimerQueue.h"

const char* const VexoDownloadHelper::kUserDefaultKey = "kVexoDownloadHelperKey";

namespace {

// Not owned: whoever made the helper destroys it, and its destructor clears this pointer if it
// still names that helper.
VexoDownloadHelper* sSharedDownloadHelper = nullptr;

constexpr double kPingTimeoutSec = 2.0;

} // namespace

// What one background thread shares with the helper. It is held by unique_ptr, so its address
// stays valid when the vector grows, and it must outlive its thread, which is why each thread is
// joined before its Traffic is destroyed.
struct VexoDownloadHelper::Traffic {
    std::thread thread;
    std::mutex lock;
    std::condition_variable wake;
    std::atomic<bool> cancelled{false};
};

// Must run on the main thread, since the constructing thread becomes the one _expectMainThread
// accepts. mAlive is a shared cell holding this pointer; queued work keeps the cell, and the
// destructor sets it to null.
VexoDownloadHelper::VexoDownloadHelper(Environment environment)
    : mEnvironment(std::move(environment)), mMainThread(std::this_thread::get_id()),
      mAlive(std::make_shared<VexoDownloadHelper*>(this))
{
}

VexoDownloadHelper::~VexoDownloadHelper()
{
    if (sSharedDownloadHelper == this) sSharedDownloadHelper = nullptr;
    *mAlive = nullptr;
    // The timer's action holds a bare this pointer, so it must not fire after destruction.
    if (mEnvironment.timers != nullptr && mTimer != 0) mEnvironment.timers->cancel(mTimer);
    // All threads are told to stop before the first join, so they wind down together rather than
    // one after another.
    for (auto& traffic : mBackgroundThreads) {
        traffic->cancelled = true;
        traffic->wake.notify_all();
    }
    for (auto& traffic : mBackgroundThreads) traffic->thread.join();
}

VexoDownloadHelper* VexoDownloadHelper::sharedDownloadHelper()
{
    return sSharedDownloadHelper;
}

void VexoDownloadHelper::setShared(VexoDownloadHelper* helper)
{
    sSharedDownloadHelper = helper;
}

void VexoDownloadHelper::_expectMainThread() const
{
    if (std::this_thread::get_id() != mMainThread) Orvane::Log::fail("Expect to be on main thread!");
}

void VexoDownloadHelper::_onMainThread(void (VexoDownloadHelper::*operation)())
{
    // Without waiting; a helper gone by then is not called.
    if (mEnvironment.mainQueue == nullptr) return;
    std::shared_ptr<VexoDownloadHelper*> alive = mAlive;
    mEnvironment.mainQueue->post([alive, operation] {
        if (*alive != nullptr) ((*alive)->*operation)();
    });
}

void VexoDownloadHelper::incrementDownloadCount()
{
    bool arm = false;
    {
        std::lock_guard<std::mutex> lock(mDataLock);
        ++mDownloadCount;
        // The decision is made by the first download of a batch and holds until the count next
        // rises from 0 to 1, so a network change or a suspend in between does not alter mEnabled.
        // The environment's functions run under mDataLock and must not call helper methods that
        // take it.
        if (mDownloadCount == 1) {
            mEnabled = mEnvironment.allowed && mEnvironment.allowed() && mEnvironment.networkStatus &&
                       mEnvironment.networkStatus() == 2 && mSuspendCount.load() == 0;
        }
        arm = mEnabled;
    }
    // Posted after the lock is released, because resetTrafficCheck takes the same lock.
    if (arm) _onMainThread(&VexoDownloadHelper::resetTrafficCheck);
}

void VexoDownloadHelper::decrementDownloadCount()
{
    bool stop = false;
    {
        std::lock_guard<std::mutex> lock(mDataLock);
        // An unmatched decrement leaves the count at 0.
        if (mDownloadCount > 0) --mDownloadCount;
        stop = mEnabled && mDownloadCount == 0;
    }
    if (stop) _onMainThread(&VexoDownloadHelper::stopTrafficCheck);
}

// Each arrival of data restarts the delay, so the traffic begins only after kStartDelaySec without
// any. Once it is running, arrivals change nothing.
void VexoDownloadHelper::downloadReceivedData()
{
    bool push = false;
    {
        std::lock_guard<std::mutex> lock(mDataLock);
        push = mEnabled;
    }
    if (push) _onMainThread(&VexoDownloadHelper::resetTrafficCheck);
}

void VexoDownloadHelper::suspend()
{
    ++mSuspendCount;
}

void VexoDownloadHelper::resume()
{
    int current = mSuspendCount.load();
    // A failed exchange reloads current, so the loop retries with the fresh value. It stops at 0,
    // so an extra resume() cannot cancel out a later suspend().
    while (current > 0 && !mSuspendCount.compare_exchange_weak(current, current - 1)) {
    }
}

void VexoDownloadHelper::resetTrafficCheck()
{
    _expectMainThread();
    std::lock_guard<std::mutex> lock(mDataLock);
    // Running threads are left alone; only a pending start is pushed back.
    if (mHelperState == Running || mEnvironment.timers == nullptr) return;
    if (mTimer != 0) mEnvironment.timers->cancel(mTimer);
    mTimer = mEnvironment.timers->schedule(kStartDelaySec, [this] { startTraffic(); });
    mHelperState = Armed;
}

void VexoDownloadHelper::startTraffic()
{
    _expectMainThread();
    std::lock_guard<std::mutex> lock(mDataLock);
    mTimer = 0; // a one-shot timer is gone once it fired
    if (mHelperState == Running) return;
    mHelperState = Running;
    for (int i = 0; i < 2; ++i) {
        auto traffic = std::make_unique<Traffic>();
        std::string url;
        if (!mEnvironment.trafficHost.empty()) {
            // Picks one of ten names: a random 27 gives 27 % 10 + 1 = 8, hence "/network/8.gif".
            // Without a host the URL stays empty and the threads only wait.
            url = mEnvironment.trafficHost + "/network/" + std::to_string(std::rand() % 10 + 1) + ".gif";
        }
        // The thread gets pointers into this helper, which stay valid because the destructor joins
        // it before the members go.
        traffic->thread = std::thread(&VexoDownloadHelper::_netThread, traffic.get(), url, &mSuspendCount, &mPings);
        mBackgroundThreads.push_back(std::move(traffic));
    }
}

void VexoDownloadHelper::stopTrafficCheck()
{
    _expectMainThread();
    std::vector<std::unique_ptr<Traffic>> stopping;
    {
        std::lock_guard<std::mutex> lock(mDataLock);
        if (mHelperState == Idle) return;
        if (mTimer != 0 && mEnvironment.timers != nullptr) mEnvironment.timers->cancel(mTimer);
        mTimer = 0;
        // The threads are moved out under the lock but joined after it, so downloads on other
        // threads need not wait for the joins to update the counts.
        stopping.swap(mBackgroundThreads);
        mHelperState = Idle;
    }
    for (auto& traffic : stopping) {
        traffic->cancelled = true;
        traffic->wake.notify_all();
    }
    // A ping in progress is aborted, so the join is short.
    for (auto& traffic : stopping) traffic->thread.join();
}

void VexoDownloadHelper::_netThread(Traffic* traffic, std::string url, std::atomic<int>* suspendCount,
                                    std::atomic<std::uint64_t>* pings)
{
    using Clock = std::chrono::steady_clock;
    Platform::HttpClient::Request request;
    request.url = url;
    request.method = "HEAD";
    request.timeoutSec = kPingTimeoutSec;
    // The flag that ends the loop also aborts a request in progress.
    request.abort = &traffic->cancelled;
    while (!traffic->cancelled.load()) {
        const auto start = Clock::now();
        // A suspended round sends nothing but still rests, so requests return by themselves once
        // the suspend count is back to 0.
        if (suspendCount->load() == 0 && !url.empty()) {
            Platform::HttpClient::perform(request);
            ++*pings;
        }
        const auto round = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
        // Only the remainder of the round is waited out, which keeps the pace steady; a request
        // that took longer than a round is followed by the next at once.
        const auto rest = std::chrono::microseconds(kRoundMicroseconds) - round;
        if (rest.count() > 0) {
            std::unique_lock<std::mutex> lock(traffic->lock);
            // The predicate keeps a stray wake-up from cutting the rest short and ends the wait at
            // once if cancelled is already set.
            traffic->wake.wait_for(lock, rest, [traffic] { return traffic->cancelled.load(); });
        }
    }
}

int VexoDownloadHelper::downloadCount() const
{
    std::lock_guard<std::mutex> lock(mDataLock);
    return mDownloadCount;
}

VexoDownloadHelper::State VexoDownloadHelper::helperState() const
{
    std::lock_guard<std::mutex> lock(mDataLock);
    return mHelperState;
}

bool VexoDownloadHelper::enabled() const
{
    std::lock_guard<std::mutex> lock(mDataLock);
    return mEnabled;
}

std::size_t VexoDownloadHelper::threadCount() const
{
    std::lock_guard<std::mutex> lock(mDataLock);
    // Either 0 or 2, since startTraffic adds both threads under the lock and stopTrafficCheck
    // takes them out together.
    return mBackgroundThreads.size();
}
