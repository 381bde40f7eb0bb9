#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace Platform {

// The game's children, waited for off the main thread: each gets a thread of
// its own that reaps it when it ends and reads what it writes (standard output
// and error, one pipe) into the log, a bounded number of bounded lines under
// its name. The pipe is read to its end even after the child is gone: a
// program it started (a browser xdg-open ran itself) may still write to it.
class ChildProcess {
public:
    // How a child ended.
    struct End {
        bool exited = false;  // it exited; else a signal ended it
        int number = 0;       // its exit status, or the signal's number
        bool succeeded() const { return exited && number == 0; }
    };
    // Called once, on the child's own thread, after it was reaped.
    using Ended = std::function<void(const End&)>;

    static constexpr std::size_t kMaxLineBytes = 1024;
    // Lines logged of one child; the rest is read and left out.
    static constexpr std::size_t kMaxLoggedLines = 200;

    // Starts `program` (an absolute path) with `arguments` (the first is its
    // name), no shell, with the game's standard input and only its standard
    // streams: none of the descriptors the game's libraries left open. False,
    // with the reason in `error`, when it could not be started; `ended` is
    // then never called.
    static bool start(const std::string& program, const std::vector<std::string>& arguments, Ended ended,
                      std::string& error);
    // Reaps a child the game started otherwise (its output is not read):
    // waits for its end off the caller's thread and kills it when it still
    // runs `grace` after the call. `name` is what the log calls it.
    static void reap(pid_t pid, const std::string& name, std::chrono::milliseconds grace, Ended ended);
};

} // namespace Platform
