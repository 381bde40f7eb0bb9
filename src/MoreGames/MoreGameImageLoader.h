#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "MoreGames/MoreGameInfo.h"

// One run of the more-games screen's picture downloads: a loader thread fills
// a small job queue (covers first, then backs, in list order) and waits for
// its workers. Jobs only fetch and decode: what they get goes to deliver, on
// a worker thread, which hands it to the main thread. Jobs not yet started
// can be cancelled; the object joins its threads when it goes.
class MoreGameImageLoader {
public:
    static constexpr int kWorkers = 2;
    static constexpr std::size_t kMaxPictureBytes = 4u * 1024u * 1024u;
    static constexpr unsigned kMaxPictureSide = 1024;
    static constexpr double kFetchTimeoutSec = 30.0;

    struct Job {
        int index = 0;
        bool back = false;
        std::string url;
    };
    struct Delivery {
        int index = 0;
        bool back = false;
        MoreGameImage image; // null: the bytes are not a picture
    };

    // aborted ends the run early (tested before each job, and ends a running
    // fetch); it must outlive this object.
    MoreGameImageLoader(std::vector<Job> jobs, const std::atomic<bool>* aborted,
                        std::function<void(Delivery)> deliver, std::function<void()> finished);
    ~MoreGameImageLoader();
    MoreGameImageLoader(const MoreGameImageLoader&) = delete;
    MoreGameImageLoader& operator=(const MoreGameImageLoader&) = delete;

    // Jobs not yet started will not start.
    void cancelPending() { mCancelled = true; }
    // Indices of the jobs that never ran (read after the run finished).
    std::vector<Job> skippedJobs() const;

    // Fetches one picture (the blocking part of a job); false when nothing came.
    static bool fetch(const std::string& url, const std::atomic<bool>* abort, std::string& bytes);

private:
    void _run();

    std::vector<Job> mJobs;
    const std::atomic<bool>* mAborted;
    std::function<void(Delivery)> mDeliver;
    std::function<void()> mFinished;
    std::atomic<bool> mCancelled{false};
    std::atomic<std::size_t> mNext{0};
    std::vector<std::atomic<bool>> mRan;
    std::thread mThread;
};
