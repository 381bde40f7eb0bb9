#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

#include "Platform/HelperOutbox.h"

namespace Platform {

class MainThreadQueue;

// The desktop helper program (plonko3-desktop, beside the game): the only
// process that links GTK and WebKit. It is started at the first need, with
// no shell, and spoken to over a socket pair in lines of escaped fields
// (HelperLine), each bounded in length on both sides. A reader thread cuts
// the helper's output into lines and hands them to the main thread through
// the main-thread queue; listeners get them there. When the helper ends (it
// crashed, it found no display, or it was never there) every listener gets
// {"ended", reason}, and the next need starts a new one. The helper ends with
// the game: its input closes, and it asked to be killed with its parent.
//
// Sending never blocks the game: what the socket does not take at once
// waits in a bounded queue (HelperOutbox), which the reader thread writes
// out as the helper reads. A window line replaces the window line still
// waiting, so dragging the window adds nothing to the queue.
// A helper that lets more than kMaxWaitingBytes wait, or takes no byte for
// kStallSeconds while lines wait, has stopped reading: it is killed and
// treated as ended.
//
// The helper starts with its channel and the standard streams only: it
// closes every other descriptor it was given before anything else (some
// libraries' descriptors in the game are not closed on exec).
//
// Its arguments: --cookies FILE (the cookie file), and with the
// configuration's authority for the backend (tls_ca_file) --tls-ca-file FILE
// and one --backend-host NAME for each of the backend's host names: a page's
// certificate the system refuses passes only when that authority signed it
// for one of those names (see CertificateTrust in the helper).
//
// Game to helper:
//   window XID X Y W H          the game's window and its place on the screen
//   open VIEW full|simple URL   shows a page in a window over the game
//   open VIEW simple URL LABEL  the same, its Done button labelled LABEL; an
//                               empty URL shows an empty page
//   decision VIEW N yes|no      the answer to question N (decide) of that view
//   close VIEW                  closes the page
//   cookie URL                  loads URL in a hidden view (the identity cookie)
//   delete-cookie URL NAME      removes the cookie NAME sent to URL
//   find-cookie N URL NAME      asks the engine for the cookie NAME it sends to URL
//   pick N                      the picture chooser, then the window that
//                               frames a square of the chosen picture
//   fds                         asks for the helper's open descriptors
// Helper to game:
//   ready | unavailable REASON
//   decide VIEW N navigation URL PAGE direct|redirect asked|unasked
//     the page, or one of its frames (WebKit does not say which), asks to
//     load URL; PAGE is the document its main frame shows (empty before the
//     first); redirect: a server's redirect of an earlier request; asked:
//     the page's top document asked for URL (a link or form of its own the
//     player activated, or plonko3.sendLink of its script), which no frame
//     can make it say. The answer is a decision line. A frame is never
//     navigated to anything but a web, file, blob or data document (the
//     engine refuses the rest before it asks), and a link that is no such
//     document is asked about only when asked.
//   refused VIEW URL PAGE
//     a link that is no document, which the top document did not ask for
//     (a frame's, a redirect's, or sent by script without the function), was
//     refused without asking
//   decide VIEW N frame URL PAGE
//     a frame inside the page is about to show the document URL, whose
//     answer has come; nothing of it has run yet. Answered by a decision line.
//   decide VIEW N new-window URL PAGE direct|redirect asked|unasked
//     the page asks for a second window (refused); the game may answer by
//     opening URL in this one
//   decide VIEW N document URL PAGE direct|redirect asked|unasked
//     the main frame is about to show the document URL (its server answered
//     its load, whose first request was asked for or not; or a step back or
//     forward through its history, never asked for, which the engine may
//     bring back from its page cache). Answered by a decision line.
//   started VIEW   finished VIEW   failed VIEW ERROR   stopped VIEW
//     a backend page's load starts as the helper asks its server for its
//     certificate, before the engine is asked for the page (at most 10 s
//     later); a load nobody asked for starts once the game let its document
//     in, and one that fails before is not told. Each start has one end:
//     finished; failed (also when nothing the game allowed is left to show,
//     as when the page an empty document nobody asked for took the place of
//     cannot come back); or stopped, when the engine cancelled the load (a
//     step within the page, a navigation refused, the player's next link, a
//     load of the game's own) while a page the game allowed is still shown:
//     the earlier page, or as much of the load's own as had come
//   restored VIEW
//     after finished: the load brought the page back from the engine's page
//     cache as it was, and its scripts do not run again to say it loaded
//   closed VIEW (Done, Escape or the window manager closed it)
//   cookie-loaded ok|failed
//   found-cookie N [VALUE]  the answer to find-cookie N: the value of the
//     first cookie of that name the engine sends to the link (a cookie of the
//     session too); none without VALUE
//   picked N PATH LEFT TOP RIGHT BOTTOM   the chosen picture and the square
//     the player framed: its edges in millionths of the picture's width
//     (LEFT, RIGHT) and height (TOP, BOTTOM); without them when the helper
//     could not show the picture to frame it
//   cancelled N   pick-failed N REASON
//   fds ENTRY...  one field per open descriptor of the helper: its number, a
//     space and what it refers to (socket:[INODE], pipe:[INODE], a path ...)
class DesktopHelper {
public:
    using Listener = std::function<void(const std::vector<std::string>& fields)>;

    // Bytes that may wait for the helper before it counts as stuck.
    static constexpr std::size_t kMaxWaitingBytes = 256 * 1024;
    // Seconds lines may wait with no byte taken before it counts as stuck.
    static constexpr double kStallSeconds = 3.0;
    // How long a helper whose channel ended may take to end before it is
    // killed; it is waited for off the main thread.
    static constexpr std::chrono::milliseconds kEndGrace{2000};

    // program: the helper's absolute path; arguments: given to it after its name.
    DesktopHelper(std::string program, std::vector<std::string> arguments, MainThreadQueue& queue);
    ~DesktopHelper();

    DesktopHelper(const DesktopHelper&) = delete;
    DesktopHelper& operator=(const DesktopHelper&) = delete;

    // The helper beside the running game's executable.
    static std::string besideExecutable();
    // Whether a helper could be started here: its program exists and a
    // display is named. Empty when so, else the reason.
    std::string whyUnavailable() const;

    // Starts the helper when it is not running; false with the reason when it cannot be.
    bool ensureRunning(std::string& reason);
    bool isRunning() const { return mPid > 0; }
    // The helper's process while it runs, else -1.
    pid_t pid() const { return mPid; }
    // Queues one line and writes what the helper takes now; false when it
    // does not run (or no longer reads).
    bool send(const std::vector<std::string>& fields);

    int addListener(Listener listener);
    void removeListener(int id);

    // The game's window: sent now when running and after every start.
    void setGameWindow(unsigned long xid, int x, int y, int width, int height);

    // The queue the helper's lines reach the main thread through.
    MainThreadQueue& queue() { return mQueue; }

    // Stops the helper now (its listeners hear "ended").
    void stop();

private:
    bool _queue(const std::vector<std::string>& fields, const std::string& key);
    void _channelLoop(int fd, int wakeFd, std::shared_ptr<std::atomic<bool>> alive);
    void _deliver(const std::vector<std::string>& fields);
    void _ended(const std::string& reason, bool stuck);
    void _reap(bool stuck);

    std::string mProgram;
    std::vector<std::string> mArguments;
    MainThreadQueue& mQueue;
    pid_t mPid = -1;
    int mFd = -1;
    int mWakeFd = -1;  // tells the reader thread of new lines and of the end
    std::thread mReader;
    // Shared with the reader thread.
    std::mutex mChannelMutex;
    HelperOutbox mOutbox;
    bool mStopping = false;   // the game ends the channel
    bool mOverflow = false;   // too much waits: the helper is stuck
    bool mClosed = false;     // the reader left: nothing more is sent
    std::shared_ptr<std::atomic<bool>> mAlive;
    std::map<int, Listener> mListeners;
    int mNextListener = 1;
    std::vector<std::string> mWindowLine;
    std::string mUnavailableReason;
};

} // namespace Platform
