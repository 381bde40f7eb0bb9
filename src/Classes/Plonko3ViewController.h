#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Classes/BackendBridge.h"
#include "Classes/FacebookManager.h"
#include "Classes/FullScreenWebViewController.h"
#include "Classes/LinkActions.h"
#include "Classes/LoadingIndicator.h"
#include "Classes/SimpleWebViewController.h"
#include "Classes/WebViewHost.h"
#include "Platform/RemoteNotifications.h"
#include "Platform/SystemServices.h"
#include "Platform/WindowExposure.h"
#include "Plonko/GameSettings.h"

class EAGLView;
class GameCenterManager;
class PhotoImport;
class PostPreviewHost;
class TextEntryHost;
class ViewControllerMessageForwarder;

namespace Orvane {
class Message;
}

namespace Plonko {
class PlonkoScreen;
class Screen_DialogueBox;
} // namespace Plonko

namespace Platform {
class AchievementService;
class SocialNetworkClient;
class WebBrowser;
class DesktopHelper;
class ImagePicker;
class Accelerometer;
class PdfDocument;
class TextInput;
class UserDefaults;
class Clock;
class DisplayLink;
class GLContext;
class MainLoop;
struct Acceleration;
} // namespace Platform

// The application's one view controller and its heartbeat: it owns the GL
// context, runs one frame per display-link tick and feeds tilt to the screen
// stack. Tick 1 clears to white; tick 2 runs the one-time initialisation;
// every later tick updates and draws the screens with the time since the
// previous tick, capped at 0.1 s.
class Plonko3ViewController : public FacebookManager::Delegate {
public:
    // The user folders, made in this order directly under the user store.
    static const std::vector<std::string>& userFolderNames();

    // The longest step the screens receive, in seconds.
    static constexpr float kMaxFrameTime = 0.1f;
    // Seconds between tilt readings (single precision, as the readings are asked for).
    static constexpr float kAccelerometerInterval = 1.0f / 30.0f;
    // Seconds between redraws of the turning busy indicator while frames stand under a page.
    static constexpr double kStillIndicatorInterval = 1.0 / 30.0;

    // Interface orientations the window system reports.
    enum InterfaceOrientation {
        kPortrait = 1,
        kPortraitUpsideDown = 2,
        kLandscapeRight = 3,
        kLandscapeLeft = 4,
    };

    // hostClock: the monotonic clock the frame time is taken from.
    Plonko3ViewController(EAGLView& view, Platform::MainLoop& runLoop, Platform::Accelerometer& accelerometer,
                          const Platform::Clock& hostClock);
    ~Plonko3ViewController() override;

    Plonko3ViewController(const Plonko3ViewController&) = delete;
    Plonko3ViewController& operator=(const Plonko3ViewController&) = delete;

    // Life cycle, in the order the start-up calls it.
    void awakeFromNib();
    void viewDidLoad();
    void viewWillAppear();
    void viewDidAppear() {}
    void viewWillDisappear();

    // Landscape only; records which landscape in GameSettings::CurrentDeviceOrientation.
    bool shouldAutorotateToInterfaceOrientation(int interfaceOrientation);

    void startAnimation();
    void stopAnimation();
    bool isAnimating() const { return mAnimating; }
    int getAnimationFrameInterval() const { return mAnimationFrameInterval; }
    // Values below 1 are ignored; a running loop restarts with the new interval.
    void setAnimationFrameInterval(int interval);
    int getAnimationIntervalForPlatform() const;

    void startAccelerometer();
    void stopAccelerometer();
    void accelerometerDidAccelerate(const Platform::Acceleration& reading);

    // One display-link tick.
    void drawFrame();
    // Everything the game needs before its first screen, run by the second tick.
    void oneTimeInit();
    // Hands the libraries below the screens what they call up: the on-top
    // layer's achievement celebration and the garage's car chooser. Part of
    // oneTimeInit.
    static void registerUpwardCalls();

    // --- Services (set before the second tick) -------------------------------
    void setServices(Platform::SystemServices* services) { mServices = services; }
    void setUserDefaults(Platform::UserDefaults* defaults) { mUserDefaults = defaults; }
    Platform::UserDefaults* getUserDefaults() const { return mUserDefaults; }
    // The bundle's build number ("CFBundleVersion").
    void setBundleVersion(const std::string& version) { mBundleVersion = version; }
    // The game service, the social network's client and the web pages (not
    // owned; the Linux ones are used until these are set, before the second tick).
    void setAchievementService(Platform::AchievementService* service) { mAchievementService = service; }
    void setSocialNetworkClient(Platform::SocialNetworkClient* client) { mSocialClient = client; }
    void setWebBrowser(Platform::WebBrowser* browser) { mWebViewHost.setWebBrowser(browser); }
    // The desktop helper that shows the web pages (not owned); without one
    // they go to the desktop's browser.
    void setDesktopHelper(Platform::DesktopHelper* helper) { mWebViewHost.setDesktopHelper(helper); }
    // The application's identifier, the first part of every achievement's identifier.
    void setBundleIdentifier(const std::string& identifier) { mBundleIdentifier = identifier; }
    // The keyboard of the text boxes, fed by the run loop's events.
    Platform::TextInput& getTextInput();
    // Where analytics events go (none here: they are dropped).
    void setAnalyticsSink(std::function<void(const Orvane::Message&)> sink) { mAnalyticsSink = std::move(sink); }
    // Pushes the connection-error notice (the dialogue box of the screen kit).
    void setConnectionErrorNotice(std::function<void()> notice) { mConnectionErrorNotice = std::move(notice); }
    // The publisher backend's side of the shell; it sees every request first.
    void setBackendBridge(BackendBridge* bridge) { mBackendBridge = bridge; }
    BackendBridge* getBackendBridge() const { return mBackendBridge; }
    // What the bridge asks of this controller: the backend's pages show in
    // its full-screen web view, and notifications are registered through it.
    void serveBackendBridge(BackendBridge::Environment& environment)
    {
        environment.showWebPage = [this](const std::string& url) { presentFullScreenWebView(url); };
        environment.webPageOpen = [this] { return getFullScreenWebView() != nullptr; };
        environment.registerForNotifications = [this] { registerForRemoteNotifications(); };
    }
    void showConnectionErrorNotice();

    // --- One-time initialisation ---------------------------------------------
    void createUserFolders();
    static bool createDirectoryHere(const std::string& base, const std::string& name);
    // The text table of the player's language, then the downloaded ones;
    // false (logged) when the game's own table cannot be read.
    bool loadTextScripts();
    bool updateLanguageSettings();

    // --- Life cycle ------------------------------------------------------------
    // Pauses a running level (the pause panel is queued).
    void resigningActive();
    // Going to the background or ending: writes the suspend file and the settings.
    void applicationExiting();
    void backFromSuspension();
    // Writes the suspend file, then the settings (even when the file failed).
    bool saveState();

    // --- Dispatcher ------------------------------------------------------------
    // Serves a request from the bus; true consumes it.
    bool messageRx(const Orvane::Message& msg);
    ViewControllerMessageForwarder* getMessageForwarder() const { return mMessageForwarder.get(); }
    // Made at the first use, with the token file of the user store's documents.
    FacebookManager* getFacebookManager();

    // --- Links (LinkActions) -------------------------------------------------------
    void setQueuedURL(const std::string& url) { mLinkActions.setQueuedURL(url); }
    const std::string& getQueuedURL() const { return mLinkActions.getQueuedURL(); }
    // Handles the queued link; false only when there is none.
    bool handleQueuedURL() { return mLinkActions.handleQueuedURL(); }
    // Downloads a file named by a link; the answer comes to contentDownloadFinished.
    void setContentDownloader(std::function<void(const std::string& url)> downloader)
    {
        mLinkActions.setContentDownloader(std::move(downloader));
    }
    void contentDownloadFinished(const std::string& url, bool ok, const std::vector<std::uint8_t>& data)
    {
        mLinkActions.contentDownloadFinished(url, ok, data);
    }
    const std::string& getContentDownloadURL() const { return mLinkActions.getContentDownloadURL(); }
    // A link's file is being downloaded, or a downloaded skin checked.
    bool isDownloadRunning() const { return mLinkActions.isDownloadRunning(); }
    // Remote notifications: the registrations asked for (no push service here).
    Platform::RemoteNotifications& getRemoteNotifications() { return mRemoteNotifications; }
    // The registration the registration page's link and the player's user data ask for.
    void registerForRemoteNotifications()
    {
        mRemoteNotifications.registerForKinds(Platform::RemoteNotifications::kAlert |
                                              Platform::RemoteNotifications::kSound);
    }

    // --- Web pages --------------------------------------------------------------
    // A backend page over the game: the fingers are let go, the frame loop
    // stops and the loading indicator shows until the page says it has
    // loaded; its links and time-out as the page's controller says. A page
    // already open loads the new link. A page shown by the desktop's browser
    // cannot be watched: the game carries on as soon as the browser has it.
    void presentFullScreenWebView(const std::string& url) { mWebViewHost.presentFullScreenWebView(url); }
    // Closes the page (nothing when none is open), runs a queued game-service
    // sign-in once, restarts the frame loop and hides the indicator.
    void dismissFullScreenWebView() { mWebViewHost.dismissFullScreenWebView(); }
    FullScreenWebViewController* getFullScreenWebView() const { return mWebViewHost.getFullScreenWebView(); }
    bool showingFullScreenWebView() const { return mWebViewHost.getFullScreenWebView() != nullptr; }
    // A backend page or the picture picker stands over the game: its frames
    // stay stopped until that closes, whatever the window's focus does.
    bool holdsFrames() const;
    WebViewHost& getWebViewHost() { return mWebViewHost; }
    void showLoadingIndicator();
    void hideLoadingIndicator();
    const LoadingIndicator& getLoadingIndicator() const { return mLoadingIndicator; }

    // --- Pictures ---------------------------------------------------------------
    // The frame buffer as RGBA rows top to bottom; width and height in pixels.
    std::vector<std::uint8_t> captureScreen(int& width, int& height);
    bool exportPDFBegin(const std::string& name);
    // The most a flipbook's path adds to the user store's, the slash after it included.
    static std::size_t longestDocumentBelow();
    bool exportPDFAddImage();
    bool exportPDFEnd();
    const std::string& getExportPDFPath() const { return mExportPDFPath; }
    void exportMaterialToPhotos(const std::string& imagePath);
    // The import button: a picked photo becomes a skin (PhotoImport).
    void importMaterial();
    // Where photos are picked from (not owned); none: the player is told
    // that no picture can be chosen.
    void setImagePicker(Platform::ImagePicker* picker);

    const std::shared_ptr<Platform::GLContext>& getContext() const { return mContext; }
    void setContext(std::shared_ptr<Platform::GLContext> context) { mContext = std::move(context); }
    EAGLView& getView() const { return mView; }
    GameCenterManager* getGameCenterManager() const { return mGameCenterManager.get(); }

    // The achievements' per-frame update, run between the screens' update and draw.
    void setAchievementUpdate(std::function<void(float)> update) { mAchievementUpdate = std::move(update); }

    bool isFirstFrame() const { return mFirstFrame; }
    bool isInitialized() const { return mInitialized; }
    bool getSplashDone() const { return mSplashDone; }
    void setSplashDone(bool done) { mSplashDone = done; }
    bool getGoGame() const { return mGoGame; }
    void setGoGame(bool go) { mGoGame = go; }
    bool getCameBackFromSuspension() const { return mCameBackFromSuspension; }
    void setCameBackFromSuspension(bool cameBack) { mCameBackFromSuspension = cameBack; }
    const std::string& getLanguageStandardString() const { return mLanguageStandardString; }
    void setLanguageStandardString(const std::string& language) { mLanguageStandardString = language; }

    // FacebookManager::Delegate
    void loginSuccess() override;
    void loginFailed(bool cancelled) override;
    void logoutSuccess() override;
    // The dialogs' answers.
    void dismissFullScreenWebViewBecauseOfTimeout(FullScreenWebViewController* screen)
    {
        mWebViewHost.dismissFullScreenWebViewBecauseOfTimeout(screen);
    }

private:
    // The web pages' host and the link actions reach the run loop, the services and the notices.
    friend class WebViewHost;
    friend class LinkActions;

    void _startPlay();
    void _startPlayAfterLink();
    // Tells the player why progress cannot be kept and opens what can be played.
    void _explainMissingDatabase();
    // The alert that progress cannot be kept: it names the database, or the
    // user folder when that cannot be written.
    void _explainProgressNotKept();
    // The alert that the progress database was moved aside and a new one made.
    void _explainProgressKeptAside();
    // The alert naming each of the player's files and folders of the user
    // folder (the progress database aside, which has its own) left as it is
    // this run: kept as a link that leads where the system cannot reach now,
    // or a file of the game's this user may not read or write (another
    // user's). Each is left as it is and not saved this run, and their failed
    // saves are not told again.
    void _explainFilesLeftAsTheyAre();
    // The alert that the settings file did not load and was kept aside.
    void _explainSettingsKeptAside();
    // Without its text table the game tells the player and closes.
    void _refuseStartWithoutTexts();
    // A one-button notice with two texts of the text table (or two lines made of them).
    Plonko::Screen_DialogueBox* _makeNotice(const std::string& key1, const std::string& key2);
    Plonko::Screen_DialogueBox* _makeNoticeOf(const std::string& line1, const std::string& line2);
    // Shown on top of the current screens at the next update.
    void _pushNotice(const std::string& key1, const std::string& key2);
    void _pushNoticeOf(Plonko::Screen_DialogueBox* notice);
    // The notice of the first save failure not told yet, once the top screen
    // is one the player can stop at; one a frame.
    void _tellFailedSaves();
    // Hands a link, or a file of the game's, to the desktop; when nothing
    // could open it, or the program fails later, the player is told.
    bool _openOutside(const std::string& url);
    bool _openFileOutside(const std::string& path);
    // Tells the player, under the text of key1, that a desktop program did
    // not do its work: missingKey2 says what to do when it is not installed,
    // failedKey2 what it means when it would not start or ended with a
    // failure. Not once this controller is gone.
    Platform::ProgramFailed _noticeWhenFailed(const std::string& key1, const std::string& missingKey2,
                                              const std::string& failedKey2);
    Platform::AchievementService& _achievementService();
    // The last picture again, with the indicator as it is now, while the frame loop stands.
    void _redrawStill();
    // The picture picker opens (true) or has answered: the game under it
    // stands still and takes no touch until then.
    void _standStillForPick(bool open);
    // The last picture shown again as it was, while the frame loop stands
    // (the desktop helper's dialogs over the window uncover it as they move).
    void _showStillPicture();
    // While a page covers the game and its frames stand, the indicator
    // still turns: a timer redraws it until frames run again or it hides.
    void _turnIndicatorWhileStill();
    bool _indicatorTurnsStill() const;
    // The flipbook pictures and end asked for since the last frame: the
    // screens just drawn, before the busy indicator covers them.
    void _takeDueFlipbookPictures();

    EAGLView& mView;
    Platform::MainLoop& mRunLoop;
    Platform::Accelerometer& mAccelerometer;
    const Platform::Clock& mHostClock;

    std::shared_ptr<Platform::GLContext> mContext;
    std::unique_ptr<Platform::DisplayLink> mDisplayLink;
    std::unique_ptr<GameCenterManager> mGameCenterManager;
    std::function<void(float)> mAchievementUpdate;

    bool mAnimating = false;
    int mAnimationFrameInterval = 1;
    std::uint64_t mPrevTime = 0;  // host clock units at the previous timed tick
    bool mInitialized = false;
    bool mFirstFrame = true;
    bool mSplashDone = false;
    bool mGoGame = false;
    // A link took over the start of play; play begins after it if it shows nothing.
    bool mStartWaitsForLink = false;
    bool mCameBackFromSuspension = false;
    std::string mLanguageStandardString = "none";

    Platform::SystemServices* mServices = nullptr;
    std::unique_ptr<Platform::SystemServices> mOwnServices;
    // Expires with the controller: what the services tell later finds it gone.
    std::shared_ptr<bool> mLifetime = std::make_shared<bool>(true);
    // Saves that failed, to be told of once the player can stop for a notice:
    // this run's, and those a run before ended without telling (lastGame).
    struct UntoldSaveFailure {
        Plonko::GameSettings::SavedFile file;
        Plonko::GameSettings::SaveFailure why;
        bool lastGame;
    };
    std::vector<UntoldSaveFailure> mUntoldSaveFailures;
    Platform::UserDefaults* mUserDefaults = nullptr;
    std::string mBundleVersion = "1";
    std::function<void(const Orvane::Message&)> mAnalyticsSink;
    std::function<void()> mConnectionErrorNotice;
    BackendBridge* mBackendBridge = nullptr;
    std::unique_ptr<FacebookManager> mFacebookManager;
    Platform::AchievementService* mAchievementService = nullptr;
    std::unique_ptr<Platform::AchievementService> mOwnAchievementService;
    Platform::SocialNetworkClient* mSocialClient = nullptr;
    std::unique_ptr<Platform::SocialNetworkClient> mOwnSocialClient;
    std::string mBundleIdentifier = "com.vorlan.plonko3";
    // The overlays: the text entry (with the keyboard every overlay writes with) and the car post preview.
    std::unique_ptr<TextEntryHost> mTextEntry;
    std::unique_ptr<PostPreviewHost> mPostPreview;
    LoadingIndicator mLoadingIndicator;
    std::uint64_t mStillIndicatorTimer = 0;
    Platform::WindowExposure mExposure;
    // After the indicator: the host's pages may show and hide it as they go.
    WebViewHost mWebViewHost{*this};
    LinkActions mLinkActions{*this};
    Platform::RemoteNotifications mRemoteNotifications;
    std::unique_ptr<ViewControllerMessageForwarder> mMessageForwarder;

    std::unique_ptr<PhotoImport> mPhotoImport;
    std::unique_ptr<Platform::PdfDocument> mExportPDF;
    std::string mExportPDFPath;
    // Flipbook pictures asked for during a frame's update, taken once that
    // frame's screens are drawn; the end of the document waits for them.
    int mExportPDFPicturesDue = 0;
    bool mExportPDFEndDue = false;
};

// Starts a fresh game: whatever is on the screen stack (and queued for it) is
// replaced by the main menu at the next update.
void initNewGame();
