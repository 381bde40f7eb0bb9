/*
 * Fetches and decodes pictures on a few workers, which a loader thread starts and joins before it
 * reports the end. Workers claim jobs through a shared atomic index, so each job is taken at most
 * once and in list order, though deliveries may arrive in another order.
 */
#include "MoreGames/MoreGameImageLoader.h"

#include "MoreGames/MoreGameView.h"
#include "Platform/HttpClient.h"

MoreGameImageLoader::MoreGameImageLoader(std::vector<Job> jobs, const std::atomic<bool>* aborted,
                                         std::function<void(Delivery)> deliver, std::function<void()> finished)
    : mJobs(std::move(jobs)), mAborted(aborted), mDeliver(std::move(deliver)), mFinished(std::move(finished)),
      mRan(mJobs.size())
{
    for (auto& ran : mRan) ran = false;
    // Started last, because the workers use the other members at once and mark mRan, which must be
    // cleared by then.
    mThread = std::thread([this] { _run(); });
}

MoreGameImageLoader::~MoreGameImageLoader()
{
    // This only stops further claims; a fetch already running ends early through the abort flag
    // alone, so the join may have to wait for it.
    mCancelled = true;
    if (mThread.joinable()) mThread.join();
}

bool MoreGameImageLoader::fetch(const std::string& url, const std::atomic<bool>* abort, std::string& bytes)
{
    Platform::HttpClient::Request request;
    request.url = url;
    request.timeoutSec = kFetchTimeoutSec;
    request.maxBodyBytes = kMaxPictureBytes;
    request.abort = abort;
    Platform::HttpClient::Result result = Platform::HttpClient::perform(request);
    // An error page is not a picture.
    if (!result.error.empty() || result.status != 200) return false;
    bytes.swap(result.body);
    return true;
}

std::vector<MoreGameImageLoader::Job> MoreGameImageLoader::skippedJobs() const
{
    std::vector<Job> out;
    for (std::size_t i = 0; i < mJobs.size(); ++i)
        if (!mRan[i]) out.push_back(mJobs[i]);
    return out;
}

void MoreGameImageLoader::_run()
{
    auto work = [this] {
        for (;;) {
            if (mCancelled || (mAborted != nullptr && *mAborted)) return;
            // With three jobs the workers draw 0, 1 and 2, and the draws of 3 and 4 end them.
            const std::size_t i = mNext++;
            if (i >= mJobs.size()) return;
            // Marked before the fetch, so a failed download does not count as skipped.
            mRan[i] = true;
            const Job& job = mJobs[i];
            std::string bytes;
            // A failed fetch delivers nothing, while bytes that do not decode are delivered with a
            // null image.
            if (job.url.empty() || !fetch(job.url, mAborted, bytes)) continue;
            Delivery delivery;
            delivery.index = job.index;
            delivery.back = job.back;
            Orvane::ImageFile::Image image;
            if (Orvane::ImageFile::decode(bytes, kMaxPictureSide, image) == Orvane::ImageFile::RESULT_OK) {
                auto picture = std::make_shared<const Orvane::ImageFile::Image>(std::move(image));
                delivery.image = job.back ? MoreGameView::rotate(picture, 4) : picture;
            }
            mDeliver(std::move(delivery));
        }
    };
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w) workers.emplace_back(work);
    // With all workers joined, no delivery can follow the finished callback.
    for (std::thread& t : workers) t.join();
    if (mFinished) mFinished();
}
