/*
 * Carries out links that reach the game, including those that bring a file. A link with a file
 * takes two passes through handleQueuedURL: the first starts the download and sets the link aside,
 * then contentDownloadFinished queues it again with the bytes, and the second pass performs the
 * action. Skins and packs are checked by worker jobs whose results come back through the main
 * loop's queue, where they are installed and the screens change. Trust decides which hosts and
 * local pages count as the backend's.
 */
#include "Classes/LinkActions.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "Classes/AppLink.h"
#include "Classes/BackendBridge.h"
#include "Classes/FacebookManager.h"
#include "Classes/FullScreenWebViewController.h"
#include "Classes/Plonko3ViewController.h"
#include "Classes/URIQuery.h"
#include "Orvane/IO/FileHelper.h"
#include "Orvane/IO/Log.h"
#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Orvane/Text/TextFormat.h"
#include "Orvane/Text/TextManager.h"
#include "Platform/HttpClient.h"
#include "Platform/MainLoop.h"
#include "Platform/MainThreadQueue.h"
#include "Platform/SystemServices.h"
#include "Platform/SystemWebBrowser.h"
#include "Plonko/GameSettings.h"
#include "Plonko/QuivoConstant.h"
#include "Plonko/SafePath.h"
#include "Plonko/Screens/DrawOnTop.h"
#include "Plonko/Screens/ScreenFactory.h"
#include "Plonko/Screens/Screen_DialogueBox.h"
#include "Plonko/Screens/Screen_LevelLeaderboards.h"
#include "Plonko/Screens/Screen_LevelList.h"
#include "Plonko/Screens/Screen_Loading.h"
#include "Vexo/Network/VexoAppSettings.h"

using Orvane::Log;
using Orvane::ScreenManager;
using Plonko::GameSettings;
namespace QC = QuivoConstant;
namespace fs = std::filesystem;

// --- Where links and files may come from ----------------------------------------------

LinkActions::Trust LinkActions::Trust::current()
{
    // Built anew on each call, so a change of configuration counts from the next link on. Without
    // a configuration the list of origins stays empty and no web address passes as the backend's;
    // only local pages in the content folder can.
    Trust trust;
    if (VexoAppSettings::isConfigured()) {
        const VexoAppSettings::Values& v = VexoAppSettings::values();
        for (const std::string& host : {v.apiHost, v.webHost, v.analyticsHost}) {
            const std::string origin = Platform::HttpClient::originOf(host);
            // A configured host whose origin is not https is left out, so it never makes a page
            // trusted.
            if (origin.rfind("https://", 0) == 0) trust.origins.push_back(origin);
        }
    }
    trust.contentFolder = GameSettings::ContentBasePath;
    return trust;
}

bool LinkActions::Trust::isBackendAddress(const std::string& url) const
{
    // The whole origin must equal a listed one; a host that merely begins with a backend host's
    // name does not match.
    const std::string origin = Platform::HttpClient::originOf(url);
    return origin.rfind("https://", 0) == 0 && std::find(origins.begin(), origins.end(), origin) != origins.end();
}

bool LinkActions::Trust::isTrustedPage(const std::string& url) const
{
    if (isBackendAddress(url)) return true;
    // A local page: a regular file whose real path lies inside the content folder.
    return url.rfind("file:", 0) == 0 && !contentFolder.empty() &&
           !Platform::SystemWebBrowser::checkedLocalFile(url, contentFolder).empty();
}

bool LinkActions::takesGameLink(const Platform::WebBrowser::Navigation& navigation, const Trust& trust)
{
    // A redirect is the server's word, not the page's; a frame's document is no link.
    return !navigation.redirect && !navigation.subFrame && trust.isTrustedPage(navigation.page);
}

bool LinkActions::showsInFrame(const Platform::WebBrowser::Navigation& navigation, const Trust& trust)
{
    // Blob, data and about documents have no origin of the backend's: they stay out too.
    return navigation.subFrame && trust.isTrustedPage(navigation.url);
}

// --- Links ----------------------------------------------------------------------------

LinkActions::LinkActions(Plonko3ViewController& owner)
    : mOwner(owner),
      mChecks([&queue = owner.mRunLoop.getQueue()](std::function<void()> work) { queue.post(std::move(work)); })
{
}

LinkActions::~LinkActions() = default;

bool LinkActions::_playerAgreesToFetch(const std::string& fileName, const std::string& host)
{
    // Without system services nobody can be asked, which counts as a refusal.
    Platform::SystemServices* services = mOwner.mServices;
    if (services == nullptr) return false;
    const std::string question = Orvane::TextFormat::format(
        Orvane::TextManager::getString("LINK_DOWNLOAD_QUESTION"),
        {Orvane::TextFormat::Arg(fileName), Orvane::TextFormat::Arg(host)});
    // The answer is the index of the button: 0 is cancel, 1 is download. Any result but 1 refuses
    // the file.
    return services->showAlert("Plonko 3", question,
                               {Orvane::TextManager::getString("CANCEL"),
                                Orvane::TextManager::getString("LINK_DOWNLOAD_BUTTON")}) == 1;
}

// Returns false only when nothing is queued. A link that is malformed, refused or of an unknown
// action still counts as handled and returns true.
bool LinkActions::handleQueuedURL()
{
    Log::infof("handleQueuedURL! %s", URIQuery::forLog(mQueuedURL).c_str());
    if (mQueuedURL.empty()) return false;
    // A copy, because mQueuedURL is cleared below while the link is still needed, both for parsing
    // and as the deferred link.
    const std::string url = mQueuedURL;
    // The social network's client sees the link first; its login answer comes back as a link and
    // must not be parsed as a game action.
    if (mOwner.getFacebookManager()->handleURL(url)) {
        mQueuedURL.clear();
        return true;
    }

    AppLink link;
    if (!link.parse(url)) {
        Log::warning("a link of another scheme or form is not handled");
    } else {
        const std::string& action = link.getAction();
        std::string fileName;
        std::string extension;
        bool fileOk = true;
        if (link.has("file")) {
            const std::string file = link.get("file");
            fileOk = AppLink::isSafeFileReference(file);
            if (fileOk) {
                // For "host/skins/Red.PNG" the file name is "Red.PNG" and the extension becomes
                // "png": the dot is dropped and the case lowered, so the later comparisons with
                // "png" and "zip" accept any case.
                fileName = fs::path(file).filename().string();
                extension = fs::path(file).extension().string();
                if (!extension.empty()) extension.erase(0, 1);
                for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            } else {
                Log::warning("a link names a file that is not a plain download; it is not fetched");
            }
            // On the second pass the bytes are already here, so this block is skipped and the
            // action runs.
            if (fileOk && !mHasQueuedFileData) {
                // The link names its file without a scheme, and the download always goes over
                // https.
                const std::string address = "https://" + file;
                // Anyone may send a link: a file from elsewhere than the backend comes only when the player says so.
                if (!Trust::current().isBackendAddress(address) &&
                    !_playerAgreesToFetch(fileName, file.substr(0, file.find('/')))) {
                    Log::info("the player did not fetch a file from another host");
                    mQueuedURL.clear();
                    return true;
                }
                Log::info("gonna go download file now!");
                mContentDownloadURL = address;
                // The link is kept whole, so that the second pass parses it again and finds the
                // same action and parameters. Both fields are set before the downloader is called,
                // because contentDownloadFinished compares its url with the first and queues the
                // second.
                mContentDownloadDeferredURL = url;
                mQueuedURL.clear();
                // The player waits for the file: the indicator says so until it ends.
                mOwner.showLoadingIndicator();
                // Set before the download starts: an answer that arrives within the call clears
                // the flag, and setting it afterwards would leave it true for good.
                mContentDownloadRunning = true;
                if (mContentDownloader) {
                    mContentDownloader(mContentDownloadURL);
                } else {
                    // No download service: the link fails as a failed download does.
                    contentDownloadFinished(mContentDownloadURL, false, {});
                }
                return true;
            }
        }
        // A link without a file comes straight here. One with an unacceptable file reference
        // performs no action at all.
        if (fileOk) _performLinkAction(action, link.getQuery(), fileName, extension);
    }

    // The bytes belong to this one link. A skin check holds its own copy by now and a pack check
    // reads its temporary file, so neither needs this buffer any more.
    mHasQueuedFileData = false;
    mQueuedFileData.clear();
    mContentDownloadURL.clear();
    mQueuedURL.clear();
    return true;
}

void LinkActions::contentDownloadFinished(const std::string& url, bool ok, const std::vector<std::uint8_t>& data)
{
    if (url != mContentDownloadURL) return;  // an earlier download, replaced since
    // Cleared before the link runs again, so that a check's result does not take the finished
    // download for one still under way and leave the indicator up.
    mContentDownloadRunning = false;
    if (!ok) {
        Log::error("could not download the data");
        mOwner.hideLoadingIndicator();
        mOwner.showConnectionErrorNotice();
        return;
    }
    mQueuedFileData = data;
    // Without this flag the second pass would see a link with a missing file and start the same
    // download again.
    mHasQueuedFileData = true;
    mQueuedURL = mContentDownloadDeferredURL;
    mContentDownloadDeferredURL.clear();
    Log::info("got file, now re-calling handleURL...");
    // Runs the deferred link at once, on this call's stack. It also clears mContentDownloadURL,
    // and url may refer to that very string, so url must not be read after this.
    handleQueuedURL();
    // A file being checked keeps the indicator until it is installed.
    if (mChecks.running() == 0) mOwner.hideLoadingIndicator();
}

void LinkActions::_startCheck(std::function<CheckResult(const std::atomic<bool>& cancel)> work,
                              std::string temporary)
{
    // A newer file replaces one still being checked, as a newer download does.
    mChecks.stopAll();
    // Three steps: work runs in the job and gets the cancel flag, the closure it returns runs
    // later through the main loop's queue, and the last argument removes the temporary file. A
    // skin check passes no file, since its bytes stay in memory.
    mChecks.start(
        [this, work = std::move(work)](const std::atomic<bool>& cancel) {
            // Runs off the main thread, so the work must keep away from screens and from this
            // object's fields; whatever touches them belongs in the result.
            CheckResult result = work(cancel);
            return Platform::WorkerJobs::Result([this, result = std::move(result)](bool replaced) {
                // The indicator goes only when neither another check nor a download is waiting,
                // for a newer file may have replaced this one. It is hidden before the result
                // runs, because the result can put up an alert.
                if (mChecks.running() == 0 && !mContentDownloadRunning) mOwner.hideLoadingIndicator();
                result(replaced);
            });
        },
        [temporary = std::move(temporary)] { _removeTemporary(temporary); });
}

void LinkActions::_removeTemporary(const std::string& path)
{
    // An empty path means that the check had no temporary file.
    if (!path.empty() && std::remove(path.c_str()) != 0) Log::errorf("could not delete %s", path.c_str());
}

void LinkActions::_checkSkin(const std::string& fileName, bool editable)
{
    // Copied, because handleQueuedURL clears mQueuedFileData as soon as the action returns, while
    // the check may still be running.
    std::string bytes(mQueuedFileData.begin(), mQueuedFileData.end());
    // The work can run once only, as it moves the bytes into the check.
    _startCheck([this, bytes = std::move(bytes), fileName, editable](const std::atomic<bool>& cancel) mutable {
        // The shared pointer lets the result closure be copied without copying the decoded
        // picture. An empty optional means that there is no picture to add.
        auto picture = std::make_shared<std::optional<GameSettings::CheckedCarMaterial>>(
            GameSettings::checkCarMaterial(std::move(bytes), fileName, &cancel));
        return CheckResult([this, picture, fileName, editable](bool replaced) {
            // A replaced skin is only logged: the newer file is the one the player waits for, so
            // no failure is shown for the older.
            if (replaced) {
                Log::infof("the skin {%s} was replaced by a newer file before it was stored", fileName.c_str());
            } else if (!*picture || !GameSettings::addCarMaterial(**picture, fileName, editable, true)) {
                Log::error("the downloaded car skin could not be added");
                _tellInstallFailed();
            }
        });
    });
}

// Takes ownership of onTop in every case: it goes to the screen manager or the loading screen, or
// is deleted when the main screen cannot be made. In that last case the current screens stay as
// they are.
void LinkActions::_replaceScreensWith(Plonko::ScreenId screenId, bool showStarCount, Plonko::PlonkoScreen* onTop)
{
    Plonko::PlonkoScreen* screen = Plonko::ScreenFactory::make(screenId);
    if (screen == nullptr) {
        delete onTop;
        return;
    }
    if (screenId == Plonko::SID_MAIN_MENU) {
        // The main menu needs no loading screen, so the stack is replaced directly and onTop is
        // pushed over it afterwards.
        ScreenManager::replaceAllScreens(screen);
        if (onTop != nullptr) {
            ScreenManager::prepPushScreen(onTop);
            ScreenManager::flushPrepScreens();
        }
    } else {
        // Every other screen of a link has heavy content: it comes through the
        // loading screen, which replaces the whole stack when it is done, so a
        // screen meant to be on top goes through it too.
        std::vector<Plonko::PlonkoScreen*> screens = {screen};
        if (onTop != nullptr) screens.push_back(onTop);
        auto* loading = new Plonko::Screen_Loading();
        loading->setLoadScreens(screens);
        ScreenManager::replaceAllScreens(loading);
    }
    Plonko::DrawOnTop::getInstancePtr()->showHideStarCount(showStarCount);
}

void LinkActions::_installPack(const std::string& action, const std::string& type)
{
    Platform::SystemServices* services = mOwner.mServices;
    // A pack changes the player's game: it goes in only when the player agrees.
    const bool sounds = action == "soundpack";
    const std::string question = Orvane::TextManager::getString(sounds ? "LINK_INSTALL_SOUND_PACK_QUESTION"
                                                                       : "LINK_INSTALL_CONTENT_PACK_QUESTION");
    // As with the download question, button 1 is the only yes. Otherwise nothing is written to
    // disk, and handleQueuedURL drops the bytes on return.
    if (services == nullptr ||
        services->showAlert("Plonko 3", question,
                            {Orvane::TextManager::getString("CANCEL"),
                             Orvane::TextManager::getString("LINK_INSTALL_BUTTON")}) != 1) {
        Log::info("the player did not install the download");
        return;
    }
    // One file for each pack being checked: an older one may still be read.
    // Its name is the game's own: written beside and renamed into place, it
    // replaces whatever stands there (a FIFO is never opened and waited on,
    // a link never written through).
    const std::string temp =
        GameSettings::UserStoreBasePath + "/tmp_" + action + "-" + std::to_string(++mPackFiles) + ".zip";
    // The bytes go to disk because the pack checks take a path. When the write fails, whatever was
    // left is removed and 0 is reported as the installed count, so the player gets the usual
    // failure alert.
    if (!Orvane::FileHelper::replaceOwnFile(
            temp, std::string(reinterpret_cast<const char*>(mQueuedFileData.data()), mQueuedFileData.size()))) {
        _removeTemporary(temp);
        _packInstalled(action, type, 0);
        return;
    }
    // Its pictures or recordings are decoded off the frame loop; the install,
    // with the database's part, comes back to the main thread.
    _startCheck(
        [this, sounds, temp, action, type](const std::atomic<bool>& cancel) {
            // Only the check runs in the job. It reads the temporary file and looks at the cancel
            // flag, which a newer file sets through stopAll.
            auto pack = std::make_shared<std::optional<GameSettings::CheckedPack>>(
                sounds ? GameSettings::checkCustomSoundPack(temp, &cancel)
                       : GameSettings::checkContentPack(temp, &cancel));
            return CheckResult([this, sounds, pack, action, type](bool replaced) {
                if (replaced || !*pack) {
                    Log::infof("the downloaded %s was replaced by a newer file before it was installed",
                               action.c_str());
                    return;
                }
                // The apply call changes the game's data and therefore waits for the main thread.
                // Its count goes on to _packInstalled, which picks the screen to show.
                _packInstalled(action, type,
                               sounds ? GameSettings::applyCustomSoundPack(**pack)
                                      : GameSettings::applyContentPack(**pack));
            });
        },
        temp);
}

void LinkActions::_packInstalled(const std::string& action, const std::string& type, int installed)
{
    // Zero or less means that nothing was installed; the screens stay and only the alert appears.
    if (installed <= 0) {
        Log::errorf("the downloaded %s could not be installed", action.c_str());
        _tellInstallFailed();
        return;
    }
    // Sound packs lead to the sounds screen without a notice, so they return before one is made.
    if (action == "soundpack") {
        _replaceScreensWith(Plonko::SID_MY_SOUNDS, false);
        return;
    }
    // The notice passes on to whoever shows it: _replaceScreensWith for levels and cars, the
    // screen manager otherwise.
    Plonko::Screen_DialogueBox* notice = mOwner._makeNotice("DLC_GENERIC_SUCCESS1", "DLC_GENERIC_SUCCESS2");
    if (type == "level") {
        _replaceScreensWith(Plonko::SID_MAIN_MENU, true, notice);
    } else if (type == "car" || type == "carskin") {
        _replaceScreensWith(Plonko::SID_CAR_CHOOSER, false, notice);
    } else {
        // A pack of another type has no screen of its own, so the notice is laid over whatever is
        // showing.
        ScreenManager::prepPushScreen(notice);
        ScreenManager::flushPrepScreens();
    }
}

void LinkActions::_tellInstallFailed()
{
    // Without system services the failure stands in the log only, written by the callers.
    if (Platform::SystemServices* services = mOwner.mServices) {
        services->showAlert("Plonko 3", Orvane::TextManager::getString("LINK_INSTALL_FAILED"),
                            {Orvane::TextManager::getString("OK")});
    }
}

void LinkActions::_registerForNotifications()
{
    // Registers unless the bridge reports that it was done before; with no bridge at all the
    // registration is still asked for.
    BackendBridge* bridge = mOwner.getBackendBridge();
    if (bridge != nullptr && bridge->hasRegisteredForPush()) return;
    mOwner.registerForRemoteNotifications();
}

// Works in three stages: commands about the open page, then closing that page for actions that
// change the screen, then the action itself. An action that matches no branch does nothing.
// Branches that need a file also require mHasQueuedFileData.
void LinkActions::_performLinkAction(const std::string& action, const std::map<std::string, std::string>& query,
                                     const std::string& fileName, const std::string& extension)
{
    auto get = [&query](const std::string& key, const std::string& fallback) {
        auto it = query.find(key);
        return it != query.end() ? it->second : fallback;
    };
    Log::infof("action: %s", action.c_str());

    if (action == "dismiss") {
        mOwner.dismissFullScreenWebView();
    } else if (action == "pagedidload" || action == "pagedidshowloading") {
        // Only an open page's word hides the indicator: another wait may have shown it.
        if (FullScreenWebViewController* page = mOwner.getFullScreenWebView()) {
            // "pagedidload" also ends the page's time-outs. "pagedidshowloading" leaves them
            // running, as the page has only put up its own loading display.
            if (action == "pagedidload") page->pageLoaded();
            mOwner.hideLoadingIndicator();
        }
    } else if (action == "registrationcomplete") {
        _registerForNotifications();
        // Closing the page starts the game service's sign-in that waited for it.
        mOwner.dismissFullScreenWebView();
    }

    // Every action that changes what is shown closes a backend page first.
    static const char* const kClosingActions[] = {"carskin", "contentpack", "soundpack", "viewleaderboard",
                                                  "mysounds", "mycars", "achievements", "playlevel"};
    // The page is closed before the action's own checks, so it goes even when the level file named
    // turns out not to be usable.
    for (const char* closing : kClosingActions)
        if (action == closing) mOwner.dismissFullScreenWebView();

    if (action == "carskin" && mHasQueuedFileData) {
        // Only the exact text "true" makes the skin editable; a missing or different value does
        // not.
        const bool editable = get("editable", "") == "true";
        if (extension == "png") {
            _checkSkin(fileName, editable);
        } else {
            Log::error("car material scheme: the file is not a PNG file");
        }
    } else if (action == "contentpack" && mHasQueuedFileData) {
        // A content pack link without a type counts as a level pack, which ends at the main menu
        // with the notice on top.
        const std::string type = get("type", "level");
        Log::infof(" packtype: %s", type.c_str());
        if (extension != "zip") {
            Log::error("level pack scheme: the file is not a ZIP file");
        } else {
            _installPack(action, type);
        }
    } else if (action == "soundpack" && mHasQueuedFileData) {
        if (extension != "zip") {
            Log::error("sound pack scheme: the file is not a ZIP file");
        } else {
            _installPack(action, "");
        }
    } else if (action == "viewleaderboard" && query.count("levelfile") != 0) {
        const std::string levelFile = get("levelfile", "");
        // The name comes from the link, so it must be a plain file name before it is used to look
        // anything up.
        if (!Plonko::SafePath::isPlainFileName(levelFile)) {
            Log::warning("a leaderboard link names no plain level file");
            return;
        }
        const std::string name = GameSettings::getLevelFieldString(levelFile, QC::Name);
        // The name found is a text key that getString translates for the board. With an empty or
        // one-character name the board is not opened and the screens stay.
        if (name.size() > 1) {
            auto* board = new Plonko::Screen_LevelLeaderboards();
            board->setLevelNameKey(levelFile, Orvane::TextManager::getString(name));
            // Without a "show" parameter the board opens in its global state.
            board->setState(get("show", "global"));
            // Opened from outside: back leads to the main menu.
            board->mBackToLevelList = false;
            Plonko::DrawOnTop::getInstancePtr()->showHideStarCount(false);
            ScreenManager::replaceAllScreens(board);
        }
    } else if (action == "mysounds" || action == "mycars" || action == "achievements") {
        _replaceScreensWith(action == "mysounds" ? Plonko::SID_MY_SOUNDS
                            : action == "mycars" ? Plonko::SID_CAR_CHOOSER
                                                 : Plonko::SID_ACHIEVEMENTS,
                            false);
    } else if (action == "playlevel" && query.count("levelfile") != 0) {
        const std::string levelFile = get("levelfile", "");
        if (!Plonko::SafePath::isPlainFileName(levelFile)) {
            Log::warning("a play link names no plain level file");
            return;
        }
        // The file name is bound to the placeholder and never joined into the SQL text. A level
        // that is not in LevelInfo starts nothing.
        if (GameSettings::getRowCountForQuery("SELECT * FROM LevelInfo WHERE Filename=?", {levelFile}) > 0) {
            // Set before the level starts, so that the game knows it was launched from the main
            // menu rather than from a level list.
            GameSettings::LaunchedGameplayFromScreen = Plonko::SID_MAIN_MENU;
            // goPlayLevel is given a separate string that is not const, while levelFile stays
            // unchanged.
            std::string level = levelFile;
            Plonko::Screen_LevelList::goPlayLevel(level, false, false);
        }
    }
}
