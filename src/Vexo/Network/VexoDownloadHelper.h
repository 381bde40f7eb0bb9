#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Platform {
class MainThreadQueue;
class TimerQueue;
} // namespace Platform

// Keeps the network busy while backend transfers run: once transfers have
// been in flight for 5 seconds since the last one started, two background
// threads send small HEAD requests, each at most twice a second, until no
// transfer is left. Only when the player allows it (the user default
// "kVexoDownloadHelperKey") and the device is on WiFi (network status 2).
// The counters change under one lock from any thread; the timer and the
// threads are handled on the main thread.
class VexoDownloadHelper {
public:
    enum State { Idle = 0, Armed = 1, Running = 2 };

    static constexpr double kStartDelaySec = 5.0;
    static constexpr long kRoundMicroseconds = 500000;
    static const char* const kUserDefaultKey; // "kVexoDownloadHelperKey"

    struct Environment {
        Platform::TimerQueue* timers = nullptr;        // the main loop's
        Platform::MainThreadQueue* mainQueue = nullptr; // the main loop's
        std::function<bool()> allowed;                  // the user default
        std::function<int()> networkStatus;             // 0 none, 1 mobile, 2 WiFi
        // Scheme and host of the traffic; empty: the threads send nothing.
        std::string trafficHost;
    };

    // Made on the main thread, whose id it keeps.
    explicit VexoDownloadHelper(Environment environment);
    ~VexoDownloadHelper();
    VexoDownloadHelper(const VexoDownloadHelper&) = delete;
    VexoDownloadHelper& operator=(const VexoDownloadHelper&) = delete;

    // The helper the backend calls report to; null until the shell sets one.
    static VexoDownloadHelper* sharedDownloadHelper();
    static void setShared(VexoDownloadHelper* helper);

    void incrementDownloadCount();
    void decrementDownloadCount();
    // Pushes the start of the traffic 5 seconds further (when enabled).
    void downloadReceivedData();
    void suspend();
    void resume();

    // Main thread only.
    void resetTrafficCheck();
    void startTraffic();
    void stopTrafficCheck();

    int downloadCount() const;
    State helperState() const;
    bool enabled() const;
    std::size_t threadCount() const;
    // HEAD requests sent so far by the traffic threads.
    std::uint64_t pingsSent() const { return mPings.load(); }

private:
    struct Traffic;

    void _expectMainThread() const;
    void _onMainThread(void (VexoDownloadHelper::*operation)());
    static void _netThread(Traffic* traffic, std::string url, std::atomic<int>* suspendCount,
                           std::atomic<std::uint64_t>* pings);

    Environment mEnvironment;
    std::thread::id mMainThread;
    mutable std::mutex mDataLock;
    int mDownloadCount = 0;
    State mHelperState = Idle;
    std::uint64_t mTimer = 0; // 0: parked
    std::vector<std::unique_ptr<Traffic>> mBackgroundThreads;
    bool mEnabled = false;
    std::atomic<int> mSuspendCount{0};
    std::atomic<std::uint64_t> mPings{0};
    // Work posted to the main thread checks this before it runs.
    std::shared_ptr<VexoDownloadHelper*> mAlive;
};
