/*
 * Starts the helper program, carries lines to and from it and tells listeners when it ends.
 * Outgoing lines go through _queue, which writes at once what the socket takes and leaves the rest
 * in mOutbox for the reader thread running _channelLoop. Incoming lines are parsed on that thread
 * and posted to the main-thread queue, where _deliver hands them to the listeners. The outbox and
 * the three channel flags are shared under mChannelMutex; the process id, listeners and window
 * line are used without it, by the main thread. Both ways of ending, stop and the reader's last
 * post, pass through _ended.
 */
#include "Platform/DesktopHelper.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <poll.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include "Orvane/IO/Log.h"
#include "Platform/AppPaths.h"
#include "Platform/BoundedLineReader.h"
#include "Platform/ChildProcess.h"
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
    // The -1 left behind makes a second call harmless and keeps a reused descriptor number from
    // being closed by mistake.
    if (fd >= 0) close(fd);
    fd = -1;
}

void wake(int fd)
{
    // Non-blocking: a full counter already means "look".
    if (fd >= 0 && eventfd_write(fd, 1) != 0 && errno != EAGAIN)
        Orvane::Log::warning("the desktop helper's reader could not be woken");
}

HelperOutbox::Clock::duration stallTime()
{
    return std::chrono::duration_cast<HelperOutbox::Clock::duration>(
        std::chrono::duration<double>(DesktopHelper::kStallSeconds));
}

} // namespace

DesktopHelper::DesktopHelper(std::string program, std::vector<std::string> arguments, MainThreadQueue& queue)
    : mProgram(std::move(program)), mArguments(std::move(arguments)), mQueue(queue),
      mOutbox(kMaxWaitingBytes, stallTime())
{
}

DesktopHelper::~DesktopHelper()
{
    // With no listeners left, the "ended" that stop delivers calls nobody. stop must still run,
    // because it joins the reader, and destroying a joinable std::thread terminates the program.
    mListeners.clear();
    stop();
}

std::string DesktopHelper::besideExecutable()
{
    return AppPaths::bundleFolder() + "/" + kProgramName;
}

std::string DesktopHelper::whyUnavailable() const
{
    // posix_spawn is given this path as it stands and searches no PATH, so only an absolute one is
    // taken.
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
    // The game's end never blocks; the helper's stays blocking (it writes its reports whole).
    mWakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fcntl(pair[0], F_SETFL, O_NONBLOCK) != 0 || mWakeFd < 0) {
        close(pair[0]);
        close(pair[1]);
        closeFd(mWakeFd);
        reason = "no channel to the desktop helper";
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The helper's end becomes its standard input and output. The game's own
    // descriptors are closed on exec; the libraries' that are not, the helper
    // closes first thing.
    posix_spawn_file_actions_adddup2(&actions, pair[1], 0);
    // The copies made by dup2 do not inherit close-on-exec, so they survive into the helper while
    // the original pair[1] closes there.
    posix_spawn_file_actions_adddup2(&actions, pair[1], 1);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(mProgram.c_str()));
    for (const std::string& a : mArguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, mProgram.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The game must drop its copy of the helper's end: while it stayed open, the reader would see
    // no end of stream when the helper exits.
    close(pair[1]);
    if (spawned != 0) {
        close(pair[0]);
        closeFd(mWakeFd);
        reason = "the desktop helper could not be started";
        return false;
    }
    mPid = pid;
    mFd = pair[0];
    mUnavailableReason.clear();
    {
        // The flags of the previous run are reset before the new reader starts; a leftover
        // mStopping would make it return at once.
        std::lock_guard<std::mutex> lock(mChannelMutex);
        mOutbox.clear();
        mStopping = false;
        mOverflow = false;
        mClosed = false;
    }
    // Every start gets its own flag. Calls still queued from an earlier run hold the old one,
    // already false, and so cannot be taken for this run's.
    mAlive = std::make_shared<std::atomic<bool>>(true);
    mReader = std::thread(&DesktopHelper::_channelLoop, this, mFd, mWakeFd, mAlive);
    if (!mWindowLine.empty()) _queue(mWindowLine, "window");
    return true;
}

bool DesktopHelper::send(const std::vector<std::string>& fields)
{
    return _queue(fields, std::string());
}

bool DesktopHelper::_queue(const std::vector<std::string>& fields, const std::string& key)
{
    if (!isRunning()) return false;
    std::string line = HelperLine::format(fields);
    if (line.size() > HelperLine::kMaxLineBytes + 1) {
        Orvane::Log::warning("a line too long for the desktop helper is not sent");
        return false;
    }
    bool queued = false;
    bool waiting = false;
    {
        std::lock_guard<std::mutex> lock(mChannelMutex);
        // After an overflow or the reader's departure mPid stays positive until the main thread
        // handles the end, so isRunning alone does not show that lines are still taken.
        if (mOverflow || mClosed) return false;
        const auto now = HelperOutbox::Clock::now();
        queued = mOutbox.push(std::move(line), now, key);
        mOverflow = !queued;
        // A failed write is the reader's to report: it sees the end too.
        if (queued) mOutbox.flush(mFd, now);
        waiting = !mOutbox.empty();
    }
    // The reader writes the rest as the helper takes it, or reports the overflow.
    if (waiting || !queued) wake(mWakeFd);
    return queued;
}

int DesktopHelper::addListener(Listener listener)
{
    const int id = mNextListener++;
    // Ids count upward, so removing an id a second time does not hit a listener added later.
    mListeners[id] = std::move(listener);
    return id;
}

void DesktopHelper::removeListener(int id)
{
    mListeners.erase(id);
}

void DesktopHelper::setGameWindow(unsigned long xid, int x, int y, int width, int height)
{
    // Kept even with no helper running, since ensureRunning sends it after the next start.
    mWindowLine = {"window", std::to_string(xid), std::to_string(x), std::to_string(y), std::to_string(width),
                   std::to_string(height)};
    // Only the latest place matters: it replaces one still waiting.
    if (isRunning()) _queue(mWindowLine, "window");
}

void DesktopHelper::_channelLoop(int fd, int wakeFd, std::shared_ptr<std::atomic<bool>> alive)
{
    BoundedLineReader reader(HelperLine::kMaxLineBytes);
    char buffer[4096];
    bool stuck = false;
    while (true) {
        short events = POLLIN;
        int timeoutMs = -1;
        {
            std::lock_guard<std::mutex> lock(mChannelMutex);
            if (mStopping) return;  // stopped by the game: it reports the end itself
            const auto now = HelperOutbox::Clock::now();
            if (mOverflow || mOutbox.stalled(now)) {
                stuck = true;
                mClosed = true;
                break;
            }
            if (!mOutbox.empty()) {
                // Asked for only while lines wait: a socket with room is writable all the time,
                // and poll would return at once over and over.
                events |= POLLOUT;
                const double seconds = std::chrono::duration<double>(mOutbox.untilStall(now)).count();
                // Rounded up so that poll does not return just short of the stall: 0.0004 s
                // becomes 1 ms, where cutting it off would give 0 and a busy loop until the time
                // is reached.
                timeoutMs = static_cast<int>(std::ceil(seconds * 1000.0));
            }
        }
        pollfd fds[2] = {{fd, events, 0}, {wakeFd, POLLIN, 0}};
        if (poll(fds, 2, timeoutMs) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[1].revents != 0) {
            eventfd_t count = 0;
            // Reading sets the counter back to zero; otherwise the next poll would return
            // immediately.
            eventfd_read(wakeFd, &count);
        }
        if ((fds[0].revents & POLLOUT) != 0) {
            std::lock_guard<std::mutex> lock(mChannelMutex);
            if (!mOutbox.flush(fd, HelperOutbox::Clock::now())) break;
        }
        // A hang-up also leads to read, which first yields what the helper wrote before it ended
        // and only then returns 0.
        if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) break;
        std::vector<std::string> lines;
        reader.feed(buffer, static_cast<std::size_t>(n), lines);
        for (const std::string& line : lines) {
            std::vector<std::string> fields;
            // The helper's output is outside input like any other.
            if (!HelperLine::parse(line, fields) || fields.empty() || fields[0] == "ended") continue;
            mQueue.post([this, alive, fields] {
                // The flag is checked before this is touched, and the shared pointer keeps it
                // valid even after the DesktopHelper is destroyed.
                if (*alive) _deliver(fields);
            });
        }
    }
    {
        std::lock_guard<std::mutex> lock(mChannelMutex);
        mClosed = true;
    }
    // The end is handled on the main thread because _reap joins this thread, which could not join
    // itself, and because mUnavailableReason belongs there.
    mQueue.post([this, alive, stuck] {
        if (!*alive) return;
        if (stuck) _ended("the desktop helper stopped reading", true);
        else _ended(mUnavailableReason.empty() ? "the desktop helper ended" : mUnavailableReason, false);
    });
}

void DesktopHelper::_deliver(const std::vector<std::string>& fields)
{
    if (fields[0] == "unavailable") mUnavailableReason = fields.size() > 1 ? fields[1] : "the desktop helper failed";
    // A listener may add or remove listeners while it is called, so the loop runs over a copy. The
    // lookup skips one removed by an earlier listener in the same round; one added meanwhile waits
    // for the next line.
    const std::map<int, Listener> listeners = mListeners;
    for (const auto& [id, listener] : listeners) {
        if (mListeners.count(id) != 0) listener(fields);
    }
}

void DesktopHelper::_reap(bool stuck)
{
    {
        std::lock_guard<std::mutex> lock(mChannelMutex);
        mStopping = true;
    }
    // Without the wake the join below could wait for as long as the helper stays silent, as the
    // reader may sit in poll with no timeout.
    wake(mWakeFd);
    if (mReader.joinable()) mReader.join();
    // Set after the join, when the reader can post nothing more: whatever it left in the queue now
    // does nothing.
    if (mAlive) *mAlive = false;
    // Its input closes: the helper ends by itself; one that hangs is killed,
    // one that stopped reading at once.
    if (mFd >= 0) shutdown(mFd, SHUT_RDWR);
    // Closed only once the reader is gone; earlier, it could poll or read a number already given
    // to another file.
    closeFd(mFd);
    closeFd(mWakeFd);
    {
        std::lock_guard<std::mutex> lock(mChannelMutex);
        mOutbox.clear();
    }
    // Waited for off the main thread: the frame loop never waits for the helper.
    if (mPid > 0) {
        if (stuck) kill(mPid, SIGKILL);
        ChildProcess::reap(mPid, kProgramName, kEndGrace, {});
    }
    mPid = -1;
}

void DesktopHelper::_ended(const std::string& reason, bool stuck)
{
    Orvane::Log::infof("desktop helper: %s", reason.c_str());
    // Reaped before the listeners hear of it, so that isRunning is false by then and a listener
    // may start a new helper from its call.
    _reap(stuck);
    _deliver({"ended", reason});
}

void DesktopHelper::stop()
{
    if (!isRunning()) return;
    _ended("the desktop helper was stopped", false);
}

} // namespace Platform
