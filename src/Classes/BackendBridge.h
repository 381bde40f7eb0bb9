#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/PropertyList.h"

class VexoUser;

namespace Orvane {
class Message;
}

namespace Platform {
class UserDefaults;
}

// The shell's side of the publisher backend: it turns the game's requests
// (posted times, leaderboards, ghost uploads and downloads, the news ticker,
// the registration and web pages, analytics events) into calls of the
// backend client and the client's answers back into messages for the
// screens. The view controller hands it every message first. Main thread.
class BackendBridge {
public:
    // The upload watchdog's limit and the ticker's refresh interval, seconds.
    static constexpr double kGhostUploadTimeoutSec = 180.0;
    static constexpr double kTickerRefreshSec = 21600.0;

    struct Environment {
        Platform::UserDefaults* defaults = nullptr;
        // 0 none, 1 mobile, 2 WiFi.
        std::function<int()> networkStatus;
        // The user store (downloaded ghosts and the score queue live there).
        std::string userStorePath;
        std::string languageCode;
        // Seconds on a steady clock (the stopwatches); a steady clock of the
        // system when not given.
        std::function<double()> steadySeconds;
        // Shows a web page (registration, profile, news) to the player.
        std::function<void(const std::string& url)> showWebPage;
        // Whether such a page is open now.
        std::function<bool()> webPageOpen;
        // Registers for remote notifications of the kinds alert and sound.
        std::function<void()> registerForNotifications;
    };

    explicit BackendBridge(Environment environment);
    ~BackendBridge();
    BackendBridge(const BackendBridge&) = delete;
    BackendBridge& operator=(const BackendBridge&) = delete;

    // Makes the backend user (the end of the one-time initialisation).
    void start();
    VexoUser* user() const { return mUser.get(); }

    // A request from the bus: nothing when the bridge does not serve it, else
    // whether the message is consumed.
    std::optional<bool> messageRx(const Orvane::Message& msg);

    void postScore(int timeMs, const std::string& level, const std::string& car);
    void goUserRegistration();
    void ghostSubmitCompleteCheck(const std::string& level);
    // While set, a first-run request waits (the splash screen runs).
    void setShouldQueueFirstRun(bool queue) { mShouldQueueFirstRun = queue; }
    bool firstRunQueued() const { return mFirstRunQueued; }
    bool gameCenterQueued() const { return mGameCenterQueued; }
    // Whether a sign-in waited for the first-run page; it waits no more.
    bool takeGameCenterQueued() { return std::exchange(mGameCenterQueued, false); }
    // The backend user is known: the frame that starts play signs in to the
    // game service. Taken once.
    bool gameCenterFromAuthUser() const { return mGameCenterFromAuthUser; }
    bool takeGameCenterFromAuthUser() { return std::exchange(mGameCenterFromAuthUser, false); }
    bool hasRegisteredForPush() const { return mHasRegisteredForPush; }
    void setHasRegisteredForPush(bool registered) { mHasRegisteredForPush = registered; }

    // An analytics message (category 32) as an event name and context;
    // false for ids without an event (15, and anything outside 11 to 20).
    static bool analyticsEventFor(const Orvane::Message& msg, std::string& name, Platform::PropertyList& context);

    // The ghost URLs of the download under way; empty when none.
    const std::string& ghostDownloadMetaURL() const { return mGhostDownloadMetaURL; }
    const std::string& ghostDownloadBinaryURL() const { return mGhostDownloadBinaryURL; }
    // Downloads other than ghosts (the content downloader's) get their answer here.
    void setOtherDownloadHandler(std::function<void(const std::string& url, bool ok, const std::string& data)> h)
    {
        mOtherDownload = std::move(h);
    }

private:
    bool _reachable() const;
    double _now() const;
    void _uploadGhost(const Orvane::Message& msg);
    void _uploadWatchdog();
    void _downloadGhost(const std::string& url);
    void _newsTickerRequest();
    void _wantsFirstRun();

    // VexoUser's answers.
    void _gotLeaderboard(const Platform::PropertyList& content, const std::string& level);
    void _dataSubmitSuccess(const std::string& level);
    void _dataSubmitFailed(const std::string& error, const std::string& level);
    void _dataRequestCompleted(const std::string& data, const std::string& url);
    void _dataRequestFailed(const std::string& error, const std::string& url);
    void _newsTickerUpdated(const std::vector<std::string>& lines);
    void _userDataUpdated(const std::string& userName);

    Environment mEnv;
    std::unique_ptr<VexoUser> mUser;
    std::string mGhostUploadLevel;
    std::string mGhostUploadCar;
    std::string mGhostUploadLevelHash;
    std::string mGhostUploadCarHash;
    std::string mGhostUploadInfoPath;
    std::string mGhostUploadBinaryPath;
    int mGhostUploadInfoResult = 0;
    int mGhostUploadBinaryResult = 0;
    std::uint32_t mGhostUploadLevelTime = 0;
    double mGhostUploadRequestStart = 0.0;
    double mTickerRefreshStart = 0.0;
    std::string mGhostDownloadBinaryURL;
    std::string mGhostDownloadMetaURL;
    bool mShouldQueueFirstRun = true;
    bool mFirstRunQueued = false;
    bool mGameCenterQueued = false;
    bool mGameCenterFromAuthUser = false;
    bool mHasRegisteredForPush = false;
    std::function<void(const std::string&, bool, const std::string&)> mOtherDownload;
};
