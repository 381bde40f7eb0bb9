#include "support/FifoWatch.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace TestSupport {

namespace fs = std::filesystem;

FifoWatch::FifoWatch(std::vector<std::string> fifos, pid_t pid, int guardSeconds)
    : mFifos(std::move(fifos)), mPid(pid), mGuardSeconds(guardSeconds)
{
    mTaskFolder = pid > 0 ? "/proc/" + std::to_string(pid) + "/task"
                          : "/proc/self/task/" + std::to_string(static_cast<long>(::syscall(SYS_gettid)));
    mThread = std::thread([this] { _watch(); });
}

FifoWatch::~FifoWatch()
{
    stop();
}

bool FifoWatch::make(const std::string& path)
{
    std::error_code ec;
    fs::remove(path, ec);
    return ::mkfifo(path.c_str(), 0600) == 0;
}

std::vector<std::string> FifoWatch::stop()
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mStopped = true;
    }
    mWake.notify_all();
    if (mThread.joinable()) mThread.join();
    for (const int fd : mReadEnds) ::close(fd);
    mReadEnds.clear();
    return mHeld;
}

bool FifoWatch::_waitingForPartner() const
{
    std::vector<fs::path> tasks;
    std::error_code ec;
    if (mPid > 0) {
        for (const auto& entry : fs::directory_iterator(mTaskFolder, ec)) tasks.push_back(entry.path());
    } else {
        tasks.push_back(mTaskFolder);
    }
    for (const fs::path& task : tasks) {
        std::ifstream in(task / "wchan");
        std::string where;
        std::getline(in, where);
        if (where == "wait_for_partner") return true;
    }
    return false;
}

std::vector<std::string> FifoWatch::_candidates() const
{
    // The FIFOs made, and any other in their folders: one the program renamed
    // (a file moved aside) is still found.
    std::vector<std::string> all = mFifos;
    std::vector<fs::path> folders;
    for (const std::string& fifo : mFifos) {
        const fs::path folder = fs::path(fifo).parent_path();
        if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
    }
    std::error_code ec;
    for (const fs::path& folder : folders) {
        for (const auto& entry : fs::directory_iterator(folder, ec)) {
            const std::string path = entry.path().string();
            if (entry.is_fifo(ec) && std::find(all.begin(), all.end(), path) == all.end()) all.push_back(path);
        }
    }
    return all;
}

void FifoWatch::_letGo(bool waiting)
{
    const std::vector<std::string> fifos = _candidates();
    bool reader = false;
    for (const std::string& fifo : fifos) {
        // A write end opens only while something holds the read end: a reader
        // held in open() is let go and then reads an empty file. (Once the
        // watch holds read ends itself, this tells nothing, but still lets go.)
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        ::close(fd);
        // Past the guard a program that waits on nothing is let go all the
        // same, but a FIFO it merely has open (without blocking, say) is not
        // one it was held on.
        if (!waiting || !mReadEnds.empty()) continue;
        reader = true;
        if (std::find(mHeld.begin(), mHeld.end(), fifo) == mHeld.end()) mHeld.push_back(fifo);
    }
    if (!waiting || reader || !mReadEnds.empty()) return;
    // A writer, then: read ends are kept open and drained until the watch ends.
    for (const std::string& fifo : fifos) {
        const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) mReadEnds.push_back(fd);
    }
    if (std::find(mHeld.begin(), mHeld.end(), "a writer") == mHeld.end()) mHeld.push_back("a writer");
}

void FifoWatch::_watch()
{
    const auto start = std::chrono::steady_clock::now();
    const auto guard = std::chrono::seconds(mGuardSeconds);
    std::unique_lock<std::mutex> lock(mMutex);
    while (!mStopped) {
        const auto waited = std::chrono::steady_clock::now() - start;
        const bool waiting = _waitingForPartner();
        if (waiting || waited > guard) _letGo(waiting);
        char drop[4096];
        for (const int fd : mReadEnds) {
            while (::read(fd, drop, sizeof drop) > 0) {
            }
        }
        if (mPid > 0 && waited > 2 * guard) ::kill(mPid, SIGKILL);
        mWake.wait_for(lock, std::chrono::milliseconds(10), [this] { return mStopped; });
    }
}

} // namespace TestSupport
