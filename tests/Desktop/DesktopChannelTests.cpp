// The channel to the desktop helper: a helper that stops reading never holds
// the game's frame loop, its page closes as a crashed helper's would and the
// next need starts a new one; and the helper holds none of the game's
// descriptors, whatever the game's libraries left open.
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <set>
#include <signal.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <SDL.h>

#include "Desktop/DesktopPagesFixture.h"
#include "Orvane/Messaging/BroadcastManager.h"
#include "Platform/DesktopHelper.h"
#include "Platform/DesktopWindowFollower.h"
#include "Platform/HttpClient.h"
#include "Plonko/Message_ShowSimpleWebView.h"

namespace desktop {
namespace DesktopChannelTests {
namespace {

// A frozen main loop would hang the whole program until the test runner's
// limit: this ends it at once, saying why.
class FreezeWatch {
public:
    explicit FreezeWatch(std::chrono::seconds limit)
        : mThread([this, limit] {
              std::unique_lock<std::mutex> lock(mMutex);
              while (!mDone) {
                  const std::uint64_t seen = mBeats;
                  if (!mWake.wait_for(lock, limit, [&] { return mDone || mBeats != seen; })) {
                      std::fprintf(stderr, "the main loop froze\n");
                      std::abort();
                  }
              }
          })
    {
    }
    ~FreezeWatch()
    {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mDone = true;
        }
        mWake.notify_one();
        mThread.join();
    }
    void beat()
    {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            ++mBeats;
        }
        mWake.notify_one();
    }

private:
    std::mutex mMutex;
    std::condition_variable mWake;
    std::uint64_t mBeats = 0;
    bool mDone = false;
    std::thread mThread;
};

// fd number -> what it refers to, of this process.
std::map<int, std::string> ownDescriptors()
{
    std::map<int, std::string> fds;
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr) return fds;
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        const int fd = std::atoi(entry->d_name);
        if (fd == dirfd(dir)) continue;
        char target[512];
        const ssize_t n = readlink((std::string("/proc/self/fd/") + entry->d_name).c_str(), target, sizeof target);
        if (n > 0) fds[fd] = std::string(target, static_cast<std::size_t>(n));
    }
    closedir(dir);
    return fds;
}

bool startsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

TEST_F(DesktopPages, AHelperThatStopsReadingNeitherFreezesTheGameNorKeepsItsPageAndTheNextNeedStartsANewOne)
{
    helper->stop();
    helper = std::make_unique<Platform::DesktopHelper>(PLONKO_NEVER_READING_HELPER, std::vector<std::string>{}, queue);
    controller->setDesktopHelper(helper.get());
    int readies = 0;
    Listening listening(*helper, [&](const std::vector<std::string>& fields) { readies += fields[0] == "ready"; });

    // The window moves as the player drags it: every move is an event the follower sends on.
    Platform::DesktopWindowFollower follower(window->getSdlWindow(), *helper);
    loop.addEventHandler(&follower);
    struct Unfollow {
        Platform::MainLoop& loop;
        Platform::DesktopWindowFollower& follower;
        ~Unfollow() { loop.removeEventHandler(&follower); }
    } unfollow{loop, follower};
    SDL_Window* sdlWindow = window->getSdlWindow();
    int moves = 0;
    auto move = [&](int times) {
        for (int i = 0; i < times; ++i, ++moves) {
            SDL_SetWindowPosition(sdlWindow, 100 + moves % 400, 50);
            SDL_Event event;
            SDL_zero(event);
            event.type = SDL_WINDOWEVENT;
            event.window.event = SDL_WINDOWEVENT_MOVED;
            event.window.windowID = SDL_GetWindowID(sdlWindow);
            SDL_PushEvent(&event);
        }
    };
    // A guard against a main loop held for good (a write that blocks), not a measure of speed.
    FreezeWatch watch(std::chrono::seconds(120));
    auto movingTurn = [&] {
        move(10);
        turn();
        watch.beat();
    };

    // A local page: the game plays on under it while the window is dragged,
    // far more often than the socket holds lines for.
    Orvane::BroadcastManager::getInstancePtr()->messageTx(Plonko::Message_ShowSimpleWebView("flipbook.html"));
    ASSERT_TRUE(controller->getWebViewHost().showingLocalPage());
    ASSERT_TRUE(turnUntil([&] { return readies == 1; }));
    const pid_t first = helper->pid();
    const std::uint64_t framesBefore = loop.getFrameCount();
    while (moves < 1000) movingTurn();
    EXPECT_GE(loop.getFrameCount(), framesBefore + 10) << "frames went on while the window moved 1000 times";
    kill(first, SIGKILL);
    ASSERT_TRUE(turnUntil([&] { return !controller->getWebViewHost().showingLocalPage(); }));

    // A page over the game, the window dragged on: the helper that takes
    // nothing counts as ended, so its page closes with the connection notice.
    controller->presentFullScreenWebView(peer.webHost() + "/plonko3/news/");
    ASSERT_TRUE(helper->isRunning());
    const pid_t second = helper->pid();
    EXPECT_NE(second, first);
    ASSERT_TRUE(turnUntil([&] { return readies == 2; }));
    EXPECT_TRUE(controller->showingFullScreenWebView());
    EXPECT_EQ(notices, 0);
    ASSERT_TRUE(turnUntil(
        [&] {
            movingTurn();
            return !controller->showingFullScreenWebView();
        }))
        << "the helper that takes nothing was counted as ended";
    EXPECT_EQ(notices, 1);
    EXPECT_FALSE(helper->isRunning());
    // Reaped off the frame loop.
    EXPECT_TRUE(turnUntil([&] { return kill(second, 0) == -1 && errno == ESRCH; }))
        << "the stuck process is killed and reaped";
    EXPECT_TRUE(controller->isAnimating());
    EXPECT_TRUE(services.calls.empty()) << "a crashed helper's page is not handed to the desktop's browser";
    const std::uint64_t framesAfter = loop.getFrameCount();
    EXPECT_TRUE(turnUntil([&] { return loop.getFrameCount() > framesAfter; })) << "frames run again";

    // The next page starts a new helper. What it does not take waits only
    // up to the bound: past it, no line is taken and the page closes.
    controller->presentFullScreenWebView(peer.webHost() + "/plonko3/news/");
    ASSERT_TRUE(helper->isRunning());
    const pid_t third = helper->pid();
    EXPECT_NE(third, second);
    ASSERT_TRUE(turnUntil([&] { return readies == 3; }));
    const std::string pad(16000, 'x');
    std::size_t sent = 0;
    while (sent < 1000 && helper->send({"pad", pad})) ++sent;
    EXPECT_LT(sent, 1000u);
    EXPECT_GT(sent * pad.size(), Platform::DesktopHelper::kMaxWaitingBytes) << "the socket's share and the bound";
    EXPECT_TRUE(helper->isRunning());
    EXPECT_FALSE(helper->send({"close", "full"})) << "refused from then on";
    ASSERT_TRUE(turnUntil([&] { return !controller->showingFullScreenWebView(); }))
        << "the helper past the bound was counted as ended";
    EXPECT_EQ(notices, 2);
    EXPECT_TRUE(turnUntil([&] { return kill(third, 0) == -1 && errno == ESRCH; }));
}

// A helper whose channel ends while its process runs on (it lost its window
// system, it hangs in its exit) is waited for off the frame loop: the game
// hears the end and plays on at once, and the process is killed and reaped
// later, leaving no zombie.
TEST_F(DesktopPages, AHelperThatClosesItsChannelButRunsOnHoldsNoFrameAndIsReapedInTheEnd)
{
    helper->stop();
    const std::string closing =
        (std::filesystem::path(PLONKO_NEVER_READING_HELPER).parent_path() / "channel-closing-helper.sh").string();
    helper = std::make_unique<Platform::DesktopHelper>(closing, std::vector<std::string>{}, queue);
    controller->setDesktopHelper(helper.get());
    controller->startAnimation();
    pid_t pid = -1;
    bool ended = false;
    bool runningAtTheEnd = false;
    Listening listening(*helper, [&](const std::vector<std::string>& fields) {
        if (fields[0] != "ended") return;
        ended = true;
        // Reaped on the main thread, it would be gone by now.
        runningAtTheEnd = kill(pid, 0) == 0;
    });
    std::string reason;
    ASSERT_TRUE(helper->ensureRunning(reason)) << reason;
    pid = helper->pid();
    ASSERT_TRUE(turnUntil([&] { return ended; })) << "the end of the channel was never heard";
    EXPECT_TRUE(runningAtTheEnd) << "the game waited for the helper before it went on";
    EXPECT_FALSE(helper->isRunning());
    const std::uint64_t frames = loop.getFrameCount();
    ASSERT_TRUE(turnUntil([&] { return loop.getFrameCount() >= frames + 10; })) << "no frames came";
    ASSERT_TRUE(turnUntil([&] { return kill(pid, 0) == -1 && errno == ESRCH; }))
        << "the helper that ran on was never killed and reaped";
}

TEST_F(DesktopPages, TheHelperHoldsNoneOfTheGamesDescriptors)
{
    // What a library of the game might leave open without close-on-exec.
    int pair[2] = {-1, -1};
    int pipeEnds[2] = {-1, -1};
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    ASSERT_EQ(pipe(pipeEnds), 0);
    const std::string heldPath = folder.path() + "/held";
    const int held = open(heldPath.c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(held, 0);
    struct Closer {
        std::vector<int> fds;
        ~Closer()
        {
            for (int fd : fds) close(fd);
        }
    } closer{{pair[0], pair[1], pipeEnds[0], pipeEnds[1], held}};

    // And a transfer of the game's, open while the helper starts.
    Platform::HttpClient::setTrustedCAFile(peer.caFile());
    struct TrustReset {
        ~TrustReset() { Platform::HttpClient::setTrustedCAFile(std::string()); }
    } trustReset;
    Platform::HttpClient client;
    // Held until the peer stops: open however long the helper's start takes.
    peer.answer("web", "hold=late format=raw body=late");
    Platform::HttpClient::Request request;
    request.url = peer.webHost() + "/slow";
    request.timeoutSec = kPatience;
    const Platform::HttpClient::TransferId transfer = client.start(request, {});
    ASSERT_TRUE(turnUntil([&] {
        client.pump();
        return webRequests().size() == 1;
    }));

    std::vector<std::string> answer;
    Listening listening(*helper, [&](const std::vector<std::string>& fields) {
        if (fields[0] == "fds") answer = fields;
    });
    std::string reason;
    ASSERT_TRUE(helper->ensureRunning(reason)) << reason;
    ASSERT_TRUE(helper->send({"fds"}));
    ASSERT_TRUE(turnUntil([&] {
        client.pump();
        return !answer.empty();
    }));
    ASSERT_TRUE(client.isRunning(transfer)) << "the transfer was open all along";

    std::map<int, std::string> helperFds;
    for (std::size_t i = 1; i < answer.size(); ++i) {
        const std::size_t space = answer[i].find(' ');
        ASSERT_NE(space, std::string::npos) << answer[i];
        helperFds[std::atoi(answer[i].substr(0, space).c_str())] = answer[i].substr(space + 1);
    }
    EXPECT_EQ(helperFds[0], "/dev/null") << "its input is not the channel";
    EXPECT_EQ(helperFds.count(1), 1u);
    EXPECT_EQ(helperFds.count(2), 1u);

    // Sockets and pipes are told apart by their inodes: none of the game's
    // may be open in the helper (its end of the channel the game closed).
    const std::map<int, std::string> game = ownDescriptors();
    std::set<std::string> gameObjects;
    for (const auto& [fd, target] : game) {
        if (fd > 2 && (startsWith(target, "socket:") || startsWith(target, "pipe:") || target == heldPath))
            gameObjects.insert(target);
    }
    for (int fd : closer.fds) ASSERT_EQ(gameObjects.count(game.at(fd)), 1u) << "the game holds " << fd;
    for (const auto& [fd, target] : helperFds) {
        if (fd > 2 && gameObjects.count(target) != 0) ADD_FAILURE() << "the helper holds the game's " << target << " as " << fd;
    }
}

} // namespace
} // namespace DesktopChannelTests
} // namespace desktop
