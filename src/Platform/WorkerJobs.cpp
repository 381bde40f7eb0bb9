/*
 * Runs each job on its own thread and passes its result through the poster to _finished, which
 * joins the thread and runs the callbacks. The list and the thread share the job's stop flag, so
 * it outlives whichever lets go first.
 */
#include "Platform/WorkerJobs.h"

#include <algorithm>

namespace Platform {

WorkerJobs::WorkerJobs(Poster poster) : mPoster(std::move(poster)) {}

WorkerJobs::~WorkerJobs()
{
    // Their results may still be queued; they find nothing alive and do nothing.
    mAlive.reset();
    // Raises every flag before the first join, so the jobs wind down side by side.
    stopAll();
    for (Job& job : mJobs) {
        job.thread.join();
        if (job.ended) job.ended();
    }
}

void WorkerJobs::start(Work work, std::function<void()> ended)
{
    const std::uint64_t id = ++mLastId;
    auto stop = std::make_shared<std::atomic<bool>>(false);
    std::weak_ptr<bool> alive = mAlive;
    std::thread thread([this, id, alive, stop, poster = mPoster, work = std::move(work)] {
        Result result = work(*stop);
        poster([this, id, alive, result = std::move(result)] {
            if (!alive.expired()) _finished(id, result);
        });
    });
    mJobs.push_back({id, std::move(thread), std::move(stop), std::move(ended)});
}

void WorkerJobs::stopAll()
{
    for (Job& job : mJobs) job.stop->store(true);
}

void WorkerJobs::_finished(std::uint64_t id, const Result& result)
{
    const auto it = std::find_if(mJobs.begin(), mJobs.end(), [id](const Job& job) { return job.id == id; });
    if (it == mJobs.end()) return;
    // It has reported: it has ended or is about to.
    it->thread.join();
    const bool stopped = it->stop->load();
    const std::function<void()> ended = std::move(it->ended);
    // Taken off the list before the callbacks run, so running() no longer counts this job and they
    // may start another.
    mJobs.erase(it);
    if (result) result(stopped);
    if (ended) ended();
}

} // namespace Platform
