// The desktop helper's reports as the game reads them: through the channel's
// reader thread and the main thread's queue to the web pages (a full page
// and a simple one), the cookie store and the picture chooser, whose
// delegates, handlers and answers take turns at what the game's may do while
// a report is being read: answer, close the page, open it again, open
// another, let the browser go (and make a new one), end the helper, start it
// again, kill its process, run the queue inside the call.
//
// Input: a first byte n, then n % 16 bytes of those turns (taken in a
// circle), then the reports: lines of tab-separated fields. The helper is
// cat, which sends each line the game writes back to it, so the reports are
// the lines the fuzzer has the game send (a line that does not parse never
// reaches anyone either way), among the game's own.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "Platform/DesktopCookieStore.h"
#include "Platform/DesktopHelper.h"
#include "Platform/DesktopImagePicker.h"
#include "Platform/DesktopWebBrowser.h"
#include "Platform/MainThreadQueue.h"

namespace {

using Platform::DesktopWebBrowser;

enum Turn {
    kAnswerYes,
    kAnswerNo,
    kClose,
    kCloseAndOpenAgain,
    kOpenAnother,
    kLetGo,
    kLetGoAndMakeAnew,
    kEndHelper,
    kEndAndStartHelper,
    kKillHelper,
    kRunQueue,
    kTurns
};

const std::size_t kMaxTurns = 64;

// One input's world: the helper stays between inputs (starting cat costs),
// everything else is made anew.
class Game {
public:
    static Game& get()
    {
        static Game game;
        return game;
    }

    void run(const std::uint8_t* turns, std::size_t turnCount, const std::string& reports)
    {
        mTurns.assign(turns, turns + turnCount);
        mNextTurn = 0;
        std::string why;
        if (!mHelper.ensureRunning(why)) return;
        _makeBrowser(mFull, DesktopWebBrowser::Kind::Full);
        _makeBrowser(mSimple, DesktopWebBrowser::Kind::Simple);
        mStore = std::make_unique<Platform::DesktopCookieStore>(mHelper, FuzzSupport::folder() + "/Cookies.txt");
        mPicker = std::make_unique<Platform::DesktopImagePicker>(mHelper);
        mFull->loadURL("https://a.example/");
        mSimple->loadURL("https://b.example/");
        _ask();
        _pick();

        std::size_t start = 0;
        while (start <= reports.size()) {
            std::size_t end = reports.find('\n', start);
            if (end == std::string::npos) end = reports.size();
            std::vector<std::string> fields;
            std::size_t field = start;
            while (true) {
                const std::size_t tab = reports.find('\t', field);
                if (tab == std::string::npos || tab >= end) {
                    fields.push_back(reports.substr(field, end - field));
                    break;
                }
                fields.push_back(reports.substr(field, tab - field));
                field = tab + 1;
            }
            if (mHelper.isRunning()) mHelper.send(fields);
            start = end + 1;
        }
        // Everything sent before it has come back once the mark has; a
        // helper started meanwhile is sent one of its own.
        pid_t marked = -1;
        mMarkSeen = false;
        while (mHelper.isRunning() && !mMarkSeen) {
            if (mHelper.pid() != marked) {
                marked = mHelper.pid();
                mHelper.send({"fuzz-mark", std::to_string(++mMark)});
            }
            _runUntil([&] { return mMarkSeen || !mHelper.isRunning() || mHelper.pid() != marked; });
        }

        mFull.reset();
        mSimple.reset();
        mStore.reset();
        mPicker.reset();
        // What the ends left behind (answers posted for the picker gone, a
        // killed helper's end) runs now, for this input.
        _runUntil([this] { return mQueue.size() == 0; });
    }

private:
    Game() : mHelper("/bin/cat", {}, mQueue)
    {
        mQueue.setWakeHandler([this] {
            std::lock_guard<std::mutex> lock(mWakeMutex);
            mWoken = true;
            mWake.notify_one();
        });
        mHelper.addListener([this](const std::vector<std::string>& fields) {
            if (fields.size() == 2 && fields[0] == "fuzz-mark" && fields[1] == std::to_string(mMark)) mMarkSeen = true;
        });
    }

    class Page : public Platform::WebBrowser::Delegate {
    public:
        Page(Game& game, std::unique_ptr<DesktopWebBrowser>& browser) : mGame(game), mBrowser(browser) {}
        bool shouldStartLoad(const Platform::WebBrowser::Navigation&) override { return mGame._turn(mBrowser); }
        void didStartLoad() override { mGame._turn(mBrowser); }
        void didFinishLoad() override { mGame._turn(mBrowser); }
        void didFailLoad(const std::string&) override { mGame._turn(mBrowser); }

    private:
        Game& mGame;
        std::unique_ptr<DesktopWebBrowser>& mBrowser;
    };

    void _makeBrowser(std::unique_ptr<DesktopWebBrowser>& browser, DesktopWebBrowser::Kind kind)
    {
        browser = std::make_unique<DesktopWebBrowser>(mHelper, kind, FuzzSupport::folder());
        Page& page = kind == DesktopWebBrowser::Kind::Full ? mFullPage : mSimplePage;
        browser->setDelegate(&page);
        browser->setClosedHandler([this, &browser] { _turn(browser); });
        browser->setUnavailableHandler([this, &browser](const std::string&, const std::string&) { _turn(browser); });
    }

    // The next turn, done to the browser (the full page's for the cookie
    // store's and the chooser's answers); the answer it gives.
    bool _turn(std::unique_ptr<DesktopWebBrowser>& browser)
    {
        // A bound on the turns of one input, and on calls inside calls.
        if (mTurns.empty() || mNextTurn >= kMaxTurns || mDepth >= 8) return true;
        ++mDepth;
        const int turn = mTurns[mNextTurn++ % mTurns.size()] % kTurns;
        bool answer = true;
        switch (turn) {
        case kAnswerYes: break;
        case kAnswerNo: answer = false; break;
        case kClose:
            if (browser) browser->stopLoading();
            break;
        case kCloseAndOpenAgain:
            if (browser) {
                browser->stopLoading();
                browser->loadURL("https://a.example/again");
            }
            break;
        case kOpenAnother:
            if (browser) browser->loadURL("https://c.example/");
            break;
        case kLetGo: browser.reset(); break;
        case kLetGoAndMakeAnew:
            _makeBrowser(browser, &browser == &mFull ? DesktopWebBrowser::Kind::Full : DesktopWebBrowser::Kind::Simple);
            browser->loadURL("https://d.example/");
            break;
        case kEndHelper: mHelper.stop(); break;
        case kEndAndStartHelper: {
            mHelper.stop();
            std::string why;
            mHelper.ensureRunning(why);
            break;
        }
        case kKillHelper:
            if (mHelper.isRunning()) kill(mHelper.pid(), SIGKILL);
            break;
        case kRunQueue: mQueue.drain(); break;
        }
        --mDepth;
        return answer;
    }

    void _ask()
    {
        for (const char* name : {"uid", "other"}) {
            // An answer given at once (no helper runs) may have let the store go.
            if (!mStore) return;
            mStore->findCookie("https://a.example/", name, [this](const std::optional<std::string>&) {
                std::unique_ptr<DesktopWebBrowser> none;
                if (!_turn(none)) mStore.reset();
                else if (mStore && mAsked++ % 4 == 0) _ask();
            });
        }
    }

    void _pick()
    {
        mPicker->pick([this](Platform::ImagePicker::Outcome, const std::string&, const Platform::ImagePicker::Square&) {
            if (!_turn(mFull)) mPicker.reset();
            else if (mPicker && mPicked++ % 4 == 0) _pick();
        });
    }

    // Runs the main thread's queue until the condition holds.
    template <typename Condition>
    void _runUntil(Condition condition)
    {
        // A hang guard, not a measure: cat answers at once.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!condition()) {
            if (mQueue.drain() != 0) continue;
            if (std::chrono::steady_clock::now() > end) {
                std::fprintf(stderr, "the helper's reports never came back\n");
                std::abort();
            }
            std::unique_lock<std::mutex> lock(mWakeMutex);
            mWake.wait_for(lock, std::chrono::milliseconds(10), [this] { return mWoken; });
            mWoken = false;
        }
    }

    Platform::MainThreadQueue mQueue;
    Platform::DesktopHelper mHelper;
    std::mutex mWakeMutex;
    std::condition_variable mWake;
    bool mWoken = false;
    std::unique_ptr<DesktopWebBrowser> mFull;
    std::unique_ptr<DesktopWebBrowser> mSimple;
    Page mFullPage{*this, mFull};
    Page mSimplePage{*this, mSimple};
    std::unique_ptr<Platform::DesktopCookieStore> mStore;
    std::unique_ptr<Platform::DesktopImagePicker> mPicker;
    std::vector<std::uint8_t> mTurns;
    std::size_t mNextTurn = 0;
    int mDepth = 0;
    unsigned mAsked = 0;
    unsigned mPicked = 0;
    unsigned long mMark = 0;
    bool mMarkSeen = false;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzSupport::quiet();
    // The helper starts only where a display is named; cat needs none.
    setenv("DISPLAY", ":0", 0);
    if (size == 0) return 0;
    const std::size_t turns = std::min<std::size_t>(data[0] % 16, size - 1);
    Game::get().run(data + 1, turns, FuzzSupport::text(data + 1 + turns, size - 1 - turns));
    return 0;
}
