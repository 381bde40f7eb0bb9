#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace TestSupport {

// FIFOs standing in for files, and a watch that lets go of anything held in
// open() on one of them, so that such a fault fails a check instead of
// hanging the test. The watch looks at the tasks of a child process (or at
// the thread that made it) through /proc: a task waiting for the other end
// of a FIFO shows "wait_for_partner". The other ends of the FIFOs (and of
// any other FIFO in their folders, for one the program renamed) are then
// opened (a reader sees an empty file; a writer's bytes are read and
// dropped), and the FIFO is named in held(). After the hang guard the watch
// lets them go whatever /proc shows (naming only what a task is then shown
// waiting on), and after twice the guard a child still running is killed:
// nothing here waits for good.
class FifoWatch {
public:
    // Watches `pid`'s tasks, or with 0 the calling thread.
    explicit FifoWatch(std::vector<std::string> fifos, pid_t pid = 0, int guardSeconds = 300);
    ~FifoWatch();
    FifoWatch(const FifoWatch&) = delete;
    FifoWatch& operator=(const FifoWatch&) = delete;

    // Makes a FIFO at path (after removing what is there).
    static bool make(const std::string& path);

    // Ends the watch; what was held in open(): the FIFOs a reader waited on,
    // and "a writer" for a writer held on one of them.
    std::vector<std::string> stop();

private:
    void _watch();
    bool _waitingForPartner() const;
    std::vector<std::string> _candidates() const;
    void _letGo(bool waiting);

    std::vector<std::string> mFifos;
    pid_t mPid;
    std::string mTaskFolder;  // /proc/PID/task, or the single task's folder
    int mGuardSeconds;
    std::vector<int> mReadEnds;
    std::vector<std::string> mHeld;
    std::mutex mMutex;
    std::condition_variable mWake;
    bool mStopped = false;
    std::thread mThread;
};

} // namespace TestSupport
