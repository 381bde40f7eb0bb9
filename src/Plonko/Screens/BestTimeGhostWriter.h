#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Plonko/GhostFileSet.h"
#include "Plonko/MaterialInfo.h"

namespace Orvane {
class ReplayableObject;
}

namespace Plonko {

// Writes the player's best-time ghost on a worker thread: base + ".carreplay"
// (the car's replay), base + ".carinfo" (car file, skin, built-in flag) and,
// for a custom skin, base + ".png" (a copy of the skin picture, which the
// car file names by its place in the user folder: ReplayCarRecord).
//
// The worker gets copies of everything it needs (the replay is serialised on
// the main thread before it starts) and touches nothing else: no screen, no
// texture cache, no settings. It reports through the main-thread queue; the
// report drops the cached skin texture, logs a failure, tells it as a failed
// save (GameSettings::saveFailed; not for a set of another user's files,
// left as it is, which the start named) and marks the job done. A failed
// write counts as done, so the finish goes on.
// The job is shared by the worker and its report, so either may outlive the
// writer; the writer joins its thread when it goes.
class BestTimeGhostWriter {
public:
    struct Input {
        std::string mBase;          // path without extension
        std::string mReplayBytes;   // the replay container, ready to write
        std::string mCarFile;       // the car file name
        MaterialInfo mSkin{"", true, false};
        std::string mUserFolder;    // base lies in it; a custom skin's picture in its Materials
    };
    // Hands work to the main thread (any thread may call it).
    using Poster = std::function<void(std::function<void()>)>;

    BestTimeGhostWriter() = default;
    ~BestTimeGhostWriter();
    BestTimeGhostWriter(const BestTimeGhostWriter&) = delete;
    BestTimeGhostWriter& operator=(const BestTimeGhostWriter&) = delete;

    // Main thread: the replay container of these objects, as bytes.
    static std::string serializeReplay(const std::vector<Orvane::ReplayableObject*>& objects);
    // The set's files of the input: the replay, a custom skin's picture
    // (left out when it cannot be read: the ghost is then drawn with the
    // default paint) and the car information.
    static std::vector<GhostFileSet::Member> members(const Input& input);
    // The three files, as one set (GhostFileSet); throws on a failure.
    static void writeFiles(const Input& input);

    // Starts the worker (once per writer). The poster is the main-thread queue's.
    void start(Input input, Poster poster);
    // Main thread: the report has arrived (written, or failed and logged).
    bool isDone() const;
    // The failure of the write, empty when it succeeded or is not done.
    std::string getError() const;
    // Waits for the worker to end (its report may still be queued).
    void join();

private:
    struct Job {
        std::atomic<bool> mReported{false};
        std::string mError; // set by the worker before it posts, read after the report
    };
    std::shared_ptr<Job> mJob;
    std::thread mThread;
};

} // namespace Plonko
