#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Platform/WebBrowser.h"
#include "Platform/WorkerJobs.h"
#include "Plonko/Screens/ScreenId.h"

class Plonko3ViewController;

namespace Plonko {
class PlonkoScreen;
}

// The game's own links ("plonko3://action?key=value"): which pages may send
// them, and what they do. A link runs only from the main document of a page
// of the backend's (its hosts over https) or of the content's local pages,
// never through a redirect; a frame inside a page shows only such documents
// (WebKit does not say which frame asks for a navigation, so the frames are
// kept to documents that may). A file a link names is fetched from the
// backend's hosts, or from another host once the player agrees; a pack goes
// in once the player agrees. A downloaded skin, and the pictures or
// recordings of a pack, are decoded on a worker while the frame loop goes on,
// and stored or installed back on the main thread through its queue; a newer
// file stops the check of an older one, and every check is stopped and
// joined when this goes. Links from outside (the desktop, notifications) are
// queued and run here too. Main thread.
class LinkActions {
public:
    // Where pages and files count as the backend's.
    struct Trust {
        // The backend's origins, "https://host:port" (HttpClient::originOf).
        std::vector<std::string> origins;
        // Local pages from inside this folder count as the game's own.
        std::string contentFolder;

        // The backend's hosts as configured now (those over https), and the content folder.
        static Trust current();
        // A page or document of the backend's, or a local page of the content.
        bool isTrustedPage(const std::string& url) const;
        // An https address on one of the backend's origins.
        bool isBackendAddress(const std::string& url) const;
    };

    // Whether a link of the game's scheme may run, asked for like this.
    static bool takesGameLink(const Platform::WebBrowser::Navigation& navigation, const Trust& trust);
    // Whether a frame inside a page may show the document navigation.url.
    static bool showsInFrame(const Platform::WebBrowser::Navigation& navigation, const Trust& trust);

    explicit LinkActions(Plonko3ViewController& owner);
    ~LinkActions();

    LinkActions(const LinkActions&) = delete;
    LinkActions& operator=(const LinkActions&) = delete;

    void setQueuedURL(const std::string& url) { mQueuedURL = url; }
    const std::string& getQueuedURL() const { return mQueuedURL; }
    // Handles the queued link; false only when there is none (a handled link is consumed).
    bool handleQueuedURL();

    // Downloads a file named by a link; the answer comes to contentDownloadFinished.
    void setContentDownloader(std::function<void(const std::string& url)> downloader)
    {
        mContentDownloader = std::move(downloader);
    }
    void contentDownloadFinished(const std::string& url, bool ok, const std::vector<std::uint8_t>& data);
    const std::string& getContentDownloadURL() const { return mContentDownloadURL; }
    // A link's file is on its way: being downloaded, or checked before it goes in.
    bool isDownloadRunning() const { return mContentDownloadRunning || mChecks.running() > 0; }

private:
    // The player's answer to a file from a host that is not the backend's.
    bool _playerAgreesToFetch(const std::string& fileName, const std::string& host);
    void _performLinkAction(const std::string& action, const std::map<std::string, std::string>& query,
                            const std::string& fileName, const std::string& extension);
    // Once the player agrees, checks the downloaded pack; it is installed when the check comes back.
    void _installPack(const std::string& action, const std::string& type);
    // The install's outcome for the player: the pack's screens, or the failure notice.
    void _packInstalled(const std::string& action, const std::string& type, int installed);
    // The notice that a downloaded file (a pack, or a skin that is no picture we can show) did not go in.
    void _tellInstallFailed();
    // Replaces the stack by the screen of a link (through the loading screen
    // but for the main menu); nothing when the screen does not exist yet.
    // onTop (owned from here on), when given, ends up above the new screen.
    void _replaceScreensWith(Plonko::ScreenId screenId, bool showStarCount, Plonko::PlonkoScreen* onTop = nullptr);
    // Registers for notifications once the player has registered with the backend.
    void _registerForNotifications();
    // Decodes the downloaded skin on a worker, then stores it, or tells the player it did not go in.
    void _checkSkin(const std::string& fileName, bool editable);
    // What a check hands back to the main thread, told whether a newer file replaced it.
    using CheckResult = std::function<void(bool replaced)>;
    // Runs work on a worker with a cancel flag of its own, stopping the checks
    // still running; its result runs on the main thread once it has come
    // back through the queue. temporary, when given, is a file the check
    // reads, removed once the check has ended either way.
    void _startCheck(std::function<CheckResult(const std::atomic<bool>& cancel)> work, std::string temporary = {});
    static void _removeTemporary(const std::string& path);

    Plonko3ViewController& mOwner;
    std::string mQueuedURL;
    bool mHasQueuedFileData = false;
    std::vector<std::uint8_t> mQueuedFileData;
    std::string mContentDownloadURL;
    std::string mContentDownloadDeferredURL;
    bool mContentDownloadRunning = false;
    std::function<void(const std::string&)> mContentDownloader;

    // The downloaded packs written to the user store, for their file names.
    std::uint64_t mPackFiles = 0;
    // Until their results have come back; the older ones stopped. Last: gone
    // (stopped and joined) first.
    Platform::WorkerJobs mChecks;
};
