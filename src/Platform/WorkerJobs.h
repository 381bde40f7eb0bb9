#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <thread>

namespace Platform {

// Work that must not hold up the frames (decoding a picture or a recording
// from outside), each job on a thread of its own with a stop flag of its own
// that the work reads (an image budget's or an audio decoder's cancel flag).
// What the work hands back runs on the main thread once it has come back
// through the main thread's queue and the job's thread is joined, told
// whether the job was stopped meanwhile. When the owner goes, every job still
// running is stopped and joined, and a result still queued finds nobody and
// does nothing. Main thread, but for the work.
class WorkerJobs {
public:
    // What a job hands back, run on the main thread; stopped: stopAll came first.
    using Result = std::function<void(bool stopped)>;
    // The job's part on its thread: copies of its inputs only, and the flag.
    using Work = std::function<Result(const std::atomic<bool>& stop)>;
    // Hands work to the main thread's queue; any thread calls it.
    using Poster = std::function<void(std::function<void()>)>;

    explicit WorkerJobs(Poster poster);
    ~WorkerJobs();
    WorkerJobs(const WorkerJobs&) = delete;
    WorkerJobs& operator=(const WorkerJobs&) = delete;

    // Starts work on a thread of its own. ended, when given, runs on the main
    // thread once the thread is joined: after the result, or as this goes.
    void start(Work work, std::function<void()> ended = {});
    // Raises the stop flag of every job still running.
    void stopAll();
    // The jobs whose results have not come back.
    std::size_t running() const { return mJobs.size(); }

private:
    struct Job {
        std::uint64_t id;
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> stop;
        std::function<void()> ended;
    };
    void _finished(std::uint64_t id, const Result& result);

    Poster mPoster;
    std::list<Job> mJobs;
    std::uint64_t mLastId = 0;
    // The results still queued hold it weakly: gone with this.
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
};

} // namespace Platform
