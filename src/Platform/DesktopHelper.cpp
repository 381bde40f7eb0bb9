#include "Platform/DesktopHelper.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Orvane/IO/Log.h"
#include "Platform/AppPaths.h"
#include "Platform/BoundedLineReader.h"
#include "Platform/HelperLine.h"
#include "Platform/MainThreadQueue.h"

extern char** environ;

namespace Platform {

namespace {

const char* const kProgramName = "plonko3-desktop";

bool hasText(const char* value)
{
    return value != nullptr && value[0] != '\0';
}

void closeFd(int& fd)
{
    if (fd >= 0) close(fd);
    fd = -1;
}

} // namespace

DesktopHelper::DesktopHelper(std::string program, std::vector<std::string> arguments, MainThreadQueue& queue)
    : mProgram(std::move(program)), mArguments(std::move(arguments)), mQueue(queue)
{
}

DesktopHelper::~DesktopHelper()
{
    mListeners.clear();
    stop();
}

std::string DesktopHelper::besideExecutable()
{
    return AppPaths::bundleFolder() + "/" + kProgramName;
}

std::string DesktopHelper::whyUnavailable() const
{
    if (mProgram.empty() || mProgram.front() != '/' || access(mProgram.c_str(), X_OK) != 0)
        return "the desktop helper " + std::string(kProgramName) + " is not installed beside the game";
    if (!hasText(std::getenv("DISPLAY")) && !hasText(std::getenv("WAYLAND_DISPLAY")))
        return "no display for the desktop helper";
    return {};
}

bool DesktopHelper::ensureRunning(std::string& reason)
{
    if (isRunning()) return true;
    reason = whyUnavailable();
    if (!reason.empty()) return false;

    int pair[2] = {-1, -1};
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        reason = "no channel to the desktop helper";
        return false;
    }
    if (pipe2(mStopPipe, O_CLOEXEC) != 0) {
        close(pair[0]);
        close(pair[1]);
        reason = "no channel to the desktop helper";
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The helper's end becomes its standard input and output; everything
    // else of the game's is closed on exec.
    posix_spawn_file_actions_adddup2(&actions, pair[1], 0);
    posix_spawn_file_actions_adddup2(&actions, pair[1], 1);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(mProgram.c_str()));
    for (const std::string& a : mArguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, mProgram.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pair[1]);
    if (spawned != 0) {
        close(pair[0]);
        closeFd(mStopPipe[0]);
        closeFd(mStopPipe[1]);
        reason = "the desktop helper could not be started";
        return false;
    }
    mPid = pid;
    mFd = pair[0];
    mUnavailableReason.clear();
    mAlive = std::make_shared<std::atomic<bool>>(true);
    mReader = std::thread(&DesktopHelper::_readLoop, this, mFd, mStopPipe[0], mAlive);
    if (!mWindowLine.empty()) send(mWindowLine);
    return true;
}

bool DesktopHelper::send(const std::vector<std::string>& fields)
{
    if (!isRunning()) return false;
    const std::string line = HelperLine::format(fields);
    if (line.size() > HelperLine::kMaxLineBytes + 1) {
        Orvane::Log::warning("a line too long for the desktop helper is not sent");
        return false;
    }
    std::size_t done = 0;
    while (done < line.size()) {
        const ssize_t n = ::send(mFd, line.data() + done, line.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;  // the reader sees the end and reports it
        done += static_cast<std::size_t>(n);
    }
    return true;
}

int DesktopHelper::addListener(Listener listener)
{
    const int id = mNextListener++;
    mListeners[id] = std::move(listener);
    return id;
}

void DesktopHelper::removeListener(int id)
{
    mListeners.erase(id);
}

void DesktopHelper::setGameWindow(unsigned long xid, int x, int y, int width, int height)
{
    mWindowLine = {"window", std::to_string(xid), std::to_string(x), std::to_string(y), std::to_string(width),
                   std::to_string(height)};
    if (isRunning()) send(mWindowLine);
}

void DesktopHelper::_readLoop(int fd, int wakeFd, std::shared_ptr<std::atomic<bool>> alive)
{
    BoundedLineReader reader(HelperLine::kMaxLineBytes);
    char buffer[4096];
    while (true) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[1].revents != 0) return;  // stopped by the game: it reports the end itself
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        std::vector<std::string> lines;
        reader.feed(buffer, static_cast<std::size_t>(n), lines);
        for (const std::string& line : lines) {
            std::vector<std::string> fields;
            // The helper's output is outside input like any other.
            if (!HelperLine::parse(line, fields) || fields.empty() || fields[0] == "ended") continue;
            mQueue.post([this, alive, fields] {
                if (*alive) _deliver(fields);
            });
        }
    }
    mQueue.post([this, alive] {
        if (*alive) _ended(mUnavailableReason.empty() ? "the desktop helper ended" : mUnavailableReason);
    });
}

void DesktopHelper::_deliver(const std::vector<std::string>& fields)
{
    if (fields[0] == "unavailable") mUnavailableReason = fields.size() > 1 ? fields[1] : "the desktop helper failed";
    const std::map<int, Listener> listeners = mListeners;
    for (const auto& [id, listener] : listeners) {
        if (mListeners.count(id) != 0) listener(fields);
    }
}

void DesktopHelper::_reap()
{
    if (mStopPipe[1] >= 0) {
        const char wake = 1;
        if (write(mStopPipe[1], &wake, 1) < 0) Orvane::Log::warning("the desktop helper's reader could not be woken");
    }
    if (mReader.joinable()) mReader.join();
    if (mAlive) *mAlive = false;
    // Its input closes: the helper ends by itself; one that hangs is killed.
    if (mFd >= 0) shutdown(mFd, SHUT_RDWR);
    closeFd(mFd);
    closeFd(mStopPipe[0]);
    closeFd(mStopPipe[1]);
    if (mPid > 0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        int status = 0;
        while (waitpid(mPid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(mPid, SIGKILL);
                waitpid(mPid, &status, 0);
                break;
            }
            usleep(10000);
        }
    }
    mPid = -1;
}

void DesktopHelper::_ended(const std::string& reason)
{
    Orvane::Log::infof("desktop helper: %s", reason.c_str());
    _reap();
    _deliver({"ended", reason});
}

void DesktopHelper::stop()
{
    if (!isRunning()) return;
    _ended("the desktop helper was stopped");
}

} // namespace Platform
