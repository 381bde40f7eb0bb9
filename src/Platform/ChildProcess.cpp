/*
 * Starts programs with posix_spawn, or takes over children already running, and watches each from
 * a detached thread. start and reap only fill in a Watch: start adds the read end of a pipe, reap
 * a time to kill at. watchUntilDone then polls the output and the child's pidfd together, and
 * leaves its loop only when the child is reaped and the output is closed. Output passes through
 * OutputLog into the log, and the way the child ended goes to the Ended callback.
 */
#include "Platform/ChildProcess.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/pidfd.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

#include "Orvane/IO/Log.h"
#include "Platform/BoundedLineReader.h"

extern char** environ;

namespace Platform {

namespace {

using WatchClock = std::chrono::steady_clock;

// What one thread watches: the child and, when it is the game's to read, its output.
struct Watch {
    pid_t pid = -1;
    std::string name;
    // -1 when there is no output to read, and again once it has been closed.
    int output = -1;
    bool killAfter = false;
    WatchClock::time_point killAt;
    ChildProcess::Ended ended;
};

// A program's output is outside input: no control byte reaches the terminal.
std::string printable(std::string line)
{
    for (char& c : line) {
        const unsigned char u = static_cast<unsigned char>(c);
        // Tabs and bytes from 0x80 up pass unchanged, so UTF-8 text survives.
        if ((u < 0x20 && u != '\t') || u == 0x7f) c = '?';
    }
    return line;
}

class OutputLog {
public:
    explicit OutputLog(const std::string& name) : mName(name), mReader(ChildProcess::kMaxLineBytes) {}
    ~OutputLog()
    {
        // Adds the lines past the logging limit to those the reader dropped for their length.
        const std::size_t leftOut = mLeftOut + mReader.droppedLines();
        if (leftOut > 0) Orvane::Log::infof("%s: %zu more lines left out", mName.c_str(), leftOut);
    }

    void feed(const char* bytes, std::size_t size)
    {
        std::vector<std::string> lines;
        mReader.feed(bytes, size, lines);
        for (const std::string& line : lines) {
            if (mLogged == ChildProcess::kMaxLoggedLines) {
                // Lines past the limit are still taken in, so the child does not block on a full
                // pipe.
                ++mLeftOut;
                continue;
            }
            ++mLogged;
            Orvane::Log::infof("%s: %s", mName.c_str(), printable(line).c_str());
        }
    }
    // The last line, when it had no newline.
    void finish()
    {
        // Feeding a newline completes the held text as a line; without the check, an empty line
        // would be logged after output that ended properly.
        if (mReader.pendingBytes() > 0) feed("\n", 1);
    }

private:
    std::string mName;
    BoundedLineReader mReader;
    std::size_t mLogged = 0;
    std::size_t mLeftOut = 0;
};

// exit(3) gives exited true and number 3; a SIGKILL gives exited false and number 9.
ChildProcess::End endOf(int status)
{
    ChildProcess::End end;
    if (WIFEXITED(status)) {
        end.exited = true;
        end.number = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        end.number = WTERMSIG(status);
    }
    return end;
}

void watchUntilDone(Watch watch)
{
    // Without a pidfd (an old kernel) the end is looked for now and then.
    const int pidfd = pidfd_open(watch.pid, 0);
    const int kLookAgainMs = 50;
    OutputLog log(watch.name);
    bool reaped = false;
    bool killed = false;
    bool waitWhole = false;
    while (!reaped || watch.output >= 0) {
        pollfd fds[2];
        nfds_t count = 0;
        const nfds_t outputIndex = count;
        if (watch.output >= 0) fds[count++] = {watch.output, POLLIN, 0};
        if (!reaped && pidfd >= 0) fds[count++] = {pidfd, POLLIN, 0};
        int timeoutMs = -1;
        if (!reaped) {
            if (pidfd < 0) timeoutMs = kLookAgainMs;
            if (watch.killAfter && !killed) {
                // Rounded up, so that 0.4 ms left waits 1 ms instead of spinning on zero timeouts.
                // The clamp keeps the value within an int; a longer grace just wakes the loop
                // every minute.
                const auto left =
                    std::chrono::ceil<std::chrono::milliseconds>(watch.killAt - WatchClock::now()).count();
                const int untilKill = static_cast<int>(std::clamp<long long>(left, 0, 60 * 1000));
                timeoutMs = timeoutMs < 0 ? untilKill : std::min(timeoutMs, untilKill);
            }
        }
        if (poll(fds, count, timeoutMs) < 0 && errno != EINTR) {
            // Nothing can be watched: the output is given up, the child waited for whole.
            if (watch.output >= 0) close(watch.output);
            watch.output = -1;
            if (!reaped && watch.killAfter) kill(watch.pid, SIGKILL);
            waitWhole = true;
        }
        // Any event counts, not just POLLIN: a closed pipe may report only POLLHUP, and the read
        // must then return 0 to end the output.
        if (watch.output >= 0 && fds[outputIndex].revents != 0) {
            char buffer[4096];
            const ssize_t n = read(watch.output, buffer, sizeof buffer);
            if (n > 0) {
                log.feed(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                log.finish();
                close(watch.output);
                watch.output = -1;
            }
        }
        // Once reaped, the pid may belong to another process, so it must not be waited for or
        // killed again.
        if (reaped) continue;
        int status = 0;
        // Output also wakes the loop, so the child may well be running still; WNOHANG then returns
        // 0 at once.
        const pid_t done = waitpid(watch.pid, &status, waitWhole ? 0 : WNOHANG);
        if (done == watch.pid || (done < 0 && errno != EINTR)) {
            reaped = true;
            ChildProcess::End end;
            if (done == watch.pid) {
                end = endOf(status);
            } else {
                // Someone else reaped it: nothing is known of its end.
                Orvane::Log::warningf("%s could not be waited for", watch.name.c_str());
                end.exited = true;
            }
            // May come before the output is at its end, and nothing is read while the callback
            // runs.
            if (watch.ended) watch.ended(end);
        } else if (watch.killAfter && !killed && WatchClock::now() >= watch.killAt) {
            Orvane::Log::infof("%s did not end: killed", watch.name.c_str());
            kill(watch.pid, SIGKILL);
            // Keeps the signal to one and stops the past deadline from turning every poll into a
            // zero timeout.
            killed = true;
        }
    }
    if (pidfd >= 0) close(pidfd);
}

void watchOnItsOwnThread(Watch watch)
{
    // Copied because watch has been moved from by the time the catch block needs the name.
    const std::string name = watch.name;
    try {
        std::thread(watchUntilDone, std::move(watch)).detach();
    } catch (const std::system_error& e) {
        Orvane::Log::errorf("%s is not waited for: %s", name.c_str(), e.what());
    }
}

std::string baseName(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

bool ChildProcess::start(const std::string& program, const std::vector<std::string>& arguments, Ended ended,
                         std::string& error)
{
    int pipeEnds[2] = {-1, -1};
    // The dup2 copies made below do not inherit close-on-exec, so the child keeps its output while
    // the original ends close.
    if (arguments.empty() || pipe2(pipeEnds, O_CLOEXEC) != 0) {
        error = arguments.empty() ? "no arguments" : std::generic_category().message(errno);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
    // Only the standard streams: the libraries' descriptors that are not
    // closed on exec (curl's, the driver's) stay the game's.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    std::vector<char*> argv;
    // The pointers refer to the caller's strings, which outlive the spawn call; argv must end with
    // a null.
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    // Returns the error number itself instead of setting errno.
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the write end has to go, or the reader would never see the end of the
    // output.
    close(pipeEnds[1]);
    if (spawned != 0) {
        close(pipeEnds[0]);
        error = std::generic_category().message(spawned);
        return false;
    }
    Watch watch;
    watch.pid = pid;
    watch.name = baseName(arguments.front());
    watch.output = pipeEnds[0];
    watch.ended = std::move(ended);
    watchOnItsOwnThread(std::move(watch));
    return true;
}

void ChildProcess::reap(pid_t pid, const std::string& name, std::chrono::milliseconds grace, Ended ended)
{
    Watch watch;
    watch.pid = pid;
    watch.name = name;
    watch.killAfter = true;
    // Counted from this call on a steady clock, so changes to the system time do not move it.
    watch.killAt = WatchClock::now() + grace;
    watch.ended = std::move(ended);
    watchOnItsOwnThread(std::move(watch));
}

} // namespace Platform
