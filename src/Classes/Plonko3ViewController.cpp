#include "Classes/Plonko3ViewController.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <unistd.h>

#include <GLES/gl.h>

#include "Classes/BackendBridge.h"
#include "Classes/DeviceHelpers.h"
#include "Classes/EAGLView.h"
#include "Classes/GameCenterManager.h"
#include "Classes/PhotoImport.h"
#include "Classes/PostPreviewHost.h"
#include "Classes/TextEntryHost.h"
#include "Classes/TextInputViewController.h"
#include "Plonko/Achievements/AchievementManager.h"
#include "Orvane/Graphics/ScreenCoord.h"
#include "Orvane/Graphics/TextureManager.h"
#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Platform/Accelerometer.h"
#include "Platform/Clock.h"
#include "Platform/DisplayLink.h"
#include "Platform/GLContext.h"
#include "Platform/MainThreadQueue.h"
#include <sqlite3.h>

#include "MoreGames/MoreGameController.h"
#include "Classes/SuspendFile.h"
#include "Classes/ViewControllerMessageForwarder.h"
#include "Plonko/Achievements/Message_AchievementUnlocked.h"
#include "Orvane/Audio/SoundManager.h"
#include "Orvane/Devices/PlatformManager.h"
#include "Orvane/Graphics/FontManager.h"
#include "Orvane/ScreenManagement/GameScreen.h"
#include "Orvane/IO/FileHelper.h"
#include "Orvane/IO/Log.h"
#include "Orvane/Messaging/BroadcastManager.h"
#include "Orvane/Text/TextFormat.h"
#include "Orvane/Text/TextManager.h"
#include "Platform/LinuxAchievementService.h"
#include "Platform/LinuxSocialNetworkClient.h"
#include "Platform/LinuxSystemServices.h"
#include "Platform/MainLoop.h"
#include "Platform/SyntheticEvents.h"
#include "Platform/TimerQueue.h"
#include "Platform/TouchInput.h"
#include "Plonko/UserConfiguration.h"
#include "Plonko/Screens/ScreenFactory.h"
#include "Platform/PdfDocument.h"
#include "Platform/UserDefaults.h"
#include "Plonko/GameSettings.h"
#include "Plonko/HashWrapper.h"
#include "Plonko/Message_ExportMaterialToPhotos.h"
#include "Plonko/Message_ExportMaterialToPhotosCompleted.h"
#include "Plonko/Message_FramerateCritical.h"
#include "Plonko/Message_NotifyFacebookLogin.h"
#include "Plonko/Message_NotifyMicrophoneConnection.h"
#include "Plonko/Message_NotifyNetworkConnection.h"
#include "Plonko/Message_ProgressIndicator.h"
#include "Plonko/Message_RequestLeaderboardForLevel.h"
#include "Plonko/Message_SendRecommendEmail.h"
#include "Plonko/Message_SendURL.h"
#include "Plonko/Message_ShowImportMaterialRequest.h"
#include "Plonko/Message_ShowSimpleWebView.h"
#include "Plonko/Message_StartExportPDF.h"
#include "Plonko/Message_TextRequest.h"
#include "Plonko/Message_TextResult.h"
#include "Plonko/Message_VersionStringResult.h"
#include "Plonko/PlonkoMessageID.h"
#include "Plonko/QuivoConstant.h"
#include "Plonko/SafePath.h"
#include "Plonko/SaveFailureMarks.h"
#include "Plonko/SavedReplayFiles.h"
#include "Plonko/Screens/DesktopVariant.h"
#include "Plonko/Screens/DrawOnTop.h"
#include "Plonko/Screens/ScreenFactory.h"
#include "Plonko/Screens/Screen_DialogueBox.h"
#include "Plonko/Screens/Screen_MainMenu.h"
#include "Plonko/Screens/Screen_ReplayController.h"
#include "Plonko/Screens/Screen_Splash.h"

using Orvane::ScreenCoord;
using Orvane::ScreenManager;
using Orvane::Vector2;
using Orvane::Log;
using Orvane::BroadcastManager;
using Plonko::GameSettings;
using Plonko::Message_ExportMaterialToPhotos;
using Plonko::Message_ExportMaterialToPhotosCompleted;
using Plonko::Message_FramerateCritical;
using Plonko::Message_NotifyFacebookLogin;
using Plonko::Message_NotifyMicrophoneConnection;
using Plonko::Message_NotifyNetworkConnection;
using Plonko::Message_ProgressIndicator;
using Plonko::Message_RequestLeaderboardForLevel;
using Plonko::Message_SendRecommendEmail;
using Plonko::Message_SendURL;
using Plonko::Message_ShowSimpleWebView;
using Plonko::Message_StartExportPDF;
using Plonko::Message_TextRequest;
using Plonko::Message_TextResult;
using Plonko::Message_VersionStringResult;
namespace QC = QuivoConstant;
namespace fs = std::filesystem;

namespace {
const char* const kPDFTitle = "Plonko3 Flipbook";
const char* const kPDFCreator = "Vorlan";
// The flipbooks' folder in the user store (the Facebook tokens live there too).
const char* const kDocumentsFolder = "Documents";

// What the player knows the rows of each table of the progress database as.
std::string rowsInPlayersWords(const std::string& table)
{
    static const std::pair<const char*, const char*> kWords[] = {
        {"LevelInfo", "level records"},       {"LevelPackInfo", "pack unlocks"},
        {"Achievements", "achievements"},     {"SavedReplaysInfo", "saved replays' entries"},
        {"CarMaterialInfo", "car skins"},     {"CarInfo", "cars"},
        {"BrushInfo", "brushes"},             {"MainMenuInfo", "main menu blocks"},
    };
    for (const auto& [name, words] : kWords) {
        if (table == name) return words;
    }
    return "table " + table;
}

// What came along of a progress database moved aside, as the end of a sentence.
std::string carriedInPlayersWords()
{
    if (GameSettings::databaseNothingCarried()) return "none of it could be read or carried into the new one.";
    const std::vector<GameSettings::LostRows>& lost = GameSettings::databaseRowsLost();
    if (lost.empty()) return "everything in it was carried into the new one.";
    std::string parts;
    for (std::size_t i = 0; i < lost.size(); ++i) {
        if (i > 0) parts += i + 1 == lost.size() ? " and " : ", ";
        parts += (lost[i].all ? "all of its " : "part of its ") + rowsInPlayersWords(lost[i].table);
    }
    return "not all of it could be carried into the new one: " + parts + " could not be read or carried.";
}
} // namespace

std::size_t Plonko3ViewController::longestDocumentBelow()
{
    // A flipbook is named by the player, at most kMaxCharacters characters of up to four bytes each.
    return 1 + std::strlen(kDocumentsFolder) +
           Platform::PdfDocument::longestPathPast(4 * TextInputViewController::kMaxCharacters);
}

const std::vector<std::string>& Plonko3ViewController::userFolderNames()
{
    static const std::vector<std::string> names = {"Replays", "GhostReplays",    "Materials", "Scenes",
                                                   "CustomSounds", "ReferenceGhosts", "Scripts", "Cars"};
    return names;
}

Plonko3ViewController::Plonko3ViewController(EAGLView& view, Platform::MainLoop& runLoop,
                                             Platform::Accelerometer& accelerometer,
                                             const Platform::Clock& hostClock)
    : mView(view), mRunLoop(runLoop), mAccelerometer(accelerometer), mHostClock(hostClock),
      mAchievementUpdate([](float dt) { Orvane::AchievementManager::getInstancePtr()->update(dt); }),
      mExposure(view.getWindow())
{
    mExposure.setHandler([this] { _showStillPicture(); });
    mRunLoop.addEventHandler(&mExposure);
    mOwnServices = std::make_unique<Platform::LinuxSystemServices>(mRunLoop.getQueue());
    mServices = mOwnServices.get();
    mTextEntry = std::make_unique<TextEntryHost>(mRunLoop);
    mPostPreview = std::make_unique<PostPreviewHost>(
        mTextEntry->getTextInput(),
        [this] {
            Platform::SocialNetworkClient::Picture picture;
            picture.rgba = captureScreen(picture.width, picture.height);
            return picture;
        },
        [this] { return getFacebookManager(); });
    SuspendFile::setFreshGameStarter(&initNewGame);
    // A suspend file left by the last run is the player's until the start has had it back.
    SuspendFile::setHeldForStart(true);
    PhotoImport::Environment photoImport;
    Platform::MainThreadQueue& queue = mRunLoop.getQueue();
    photoImport.post = [&queue](std::function<void()> work) { queue.post(std::move(work)); };
    photoImport.busy = [this](bool busy) { busy ? showLoadingIndicator() : hideLoadingIndicator(); };
    photoImport.notice = [this](const std::string& key1, const std::string& key2) { _pushNotice(key1, key2); };
    photoImport.picking = [this](bool open) { _standStillForPick(open); };
    mPhotoImport = std::make_unique<PhotoImport>(std::move(photoImport));
}

Plonko3ViewController::~Plonko3ViewController()
{
    stopAnimation();
    mRunLoop.removeEventHandler(&mExposure);
    if (mStillIndicatorTimer != 0) mRunLoop.getTimerQueue().cancel(mStillIndicatorTimer);
    stopAccelerometer();
    SuspendFile::setFreshGameStarter(nullptr);
    SuspendFile::setHeldForStart(false);
    mMessageForwarder.reset();
    // Both managers talk to their services as they go, and some services are owned here.
    mFacebookManager.reset();
    mGameCenterManager.reset();
    if (mContext && mContext->isCurrent()) Platform::GLContext::clearCurrent();
    mContext.reset();
}

void Plonko3ViewController::awakeFromNib()
{
    mContext = Platform::GLContext::create(mView.getWindow());
    if (!mContext) Log::error("Failed to create ES context");
    else if (!mContext->makeCurrent()) Log::error("Failed to set ES context current");

    mView.setContext(mContext);
    mView.setFramebuffer();

    mAnimating = false;
    mAnimationFrameInterval = getAnimationIntervalForPlatform();
    mDisplayLink.reset();

    mFirstFrame = true;
    mInitialized = false;
    mSplashDone = false;
    mGoGame = false;
    mStartWaitsForLink = false;
    mCameBackFromSuspension = false;
    mLanguageStandardString = "none";

    const std::optional<std::string> model = DeviceHelpers::platformString();
    Log::infof("Detected platform: %s  (%s)", model ? model->c_str() : "(null)", DeviceHelpers::platform().c_str());
}

void Plonko3ViewController::viewDidLoad()
{
    mView.setContext(mContext);
    mView.setFramebuffer();
}

void Plonko3ViewController::viewWillAppear()
{
    startAnimation();
    startAccelerometer();
}

void Plonko3ViewController::viewWillDisappear()
{
    stopAnimation();
    stopAccelerometer();
}

bool Plonko3ViewController::shouldAutorotateToInterfaceOrientation(int interfaceOrientation)
{
    if (interfaceOrientation == kLandscapeLeft) Plonko::GameSettings::CurrentDeviceOrientation = 3;
    else if (interfaceOrientation == kLandscapeRight) Plonko::GameSettings::CurrentDeviceOrientation = 2;
    return interfaceOrientation == kLandscapeLeft || interfaceOrientation == kLandscapeRight;
}

void Plonko3ViewController::startAnimation()
{
    if (mAnimating) return;
    mDisplayLink = std::make_unique<Platform::DisplayLink>([this]() { drawFrame(); });
    mDisplayLink->setFrameInterval(mAnimationFrameInterval);
    mDisplayLink->addToRunLoop(mRunLoop);
    mAnimating = true;
}

void Plonko3ViewController::stopAnimation()
{
    if (!mAnimating) return;
    mDisplayLink->invalidate();
    mDisplayLink.reset();
    mAnimating = false;
    _turnIndicatorWhileStill();
}

void Plonko3ViewController::setAnimationFrameInterval(int interval)
{
    if (interval < 1) return;
    mAnimationFrameInterval = interval;
    if (mAnimating) {
        stopAnimation();
        startAnimation();
    }
}

int Plonko3ViewController::getAnimationIntervalForPlatform() const
{
    if (DeviceHelpers::isIpad()) return 1;
    if (DeviceHelpers::screenScale() > 1.0f) return 1;
    const std::optional<std::string> model = DeviceHelpers::platformString();
    if (model && (*model == "iPhone 1G" || *model == "iPod touch 1G")) return 2;
    return 1;
}

void Plonko3ViewController::startAccelerometer()
{
    mAccelerometer.setUpdateInterval(static_cast<double>(kAccelerometerInterval));
    mAccelerometer.setDelegate([this](const Platform::Acceleration& reading) { accelerometerDidAccelerate(reading); });
}

void Plonko3ViewController::stopAccelerometer()
{
    mAccelerometer.setDelegate(nullptr);
}

void Plonko3ViewController::accelerometerDidAccelerate(const Platform::Acceleration& reading)
{
    ScreenManager::accelerometerChanged(static_cast<float>(reading.x), static_cast<float>(reading.y),
                                        static_cast<float>(reading.z));
}

void Plonko3ViewController::drawFrame()
{
    mView.setFramebuffer();

    if (mFirstFrame) {
        mFirstFrame = false;
        glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        mView.presentFramebuffer();
        return;
    }
    if (!mInitialized) {
        oneTimeInit();
        mView.presentFramebuffer();
        return;
    }

    // One clock reading per tick; the first timed tick measures from 0 and so runs with the cap.
    const std::uint64_t now = mHostClock.now();
    const std::uint64_t elapsed = now - mPrevTime;
    mPrevTime = now;
    const Platform::Clock::TimeBase base = mHostClock.getTimeBase();
    float dt = static_cast<float>(static_cast<double>(elapsed) * base.numerator / base.denominator * 1e-9);
    if (dt > kMaxFrameTime) dt = kMaxFrameTime;

    mWebViewHost.dropEndedPages();
    ScreenManager::update(dt);
    _tellFailedSaves();
    if (mAchievementUpdate) mAchievementUpdate(dt);
    ScreenManager::draw();
    _takeDueFlipbookPictures();
    mLoadingIndicator.advance(dt);
    mLoadingIndicator.draw(mView.getBoundsSize().X, mView.getBoundsSize().Y);

    bool linkTookOver = false;
    if (!getQueuedURL().empty() && mSplashDone) linkTookOver = handleQueuedURL();

    if (mGoGame) {
        mGoGame = false;
        // The backend bridge holds the one flag: set when the backend user became known.
        if (mBackendBridge != nullptr && mBackendBridge->takeGameCenterFromAuthUser() && mGameCenterManager)
            mGameCenterManager->authenticateLocalPlayer();
        // A link handled on this frame decides what is shown instead.
        if (!linkTookOver) _startPlay();
        else mStartWaitsForLink = true;
    } else if (mStartWaitsForLink) {
        _startPlayAfterLink();
    }

    mView.presentFramebuffer();
}

void Plonko3ViewController::oneTimeInit()
{
    glDisable(GL_DITHER);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_FOG);
    glDisable(GL_DEPTH_TEST);

    std::srand(static_cast<unsigned>(std::time(nullptr)));

    mInitialized = true;

    // The screen in points, whole numbers; the layouts are made for 480 x 320.
    const Vector2 bounds = mView.getBoundsSize();
    ScreenCoord::sScreenSize = Vector2(static_cast<float>(static_cast<int>(bounds.X)),
                                       static_cast<float>(static_cast<int>(bounds.Y)));
    ScreenCoord::setDesignResolution(Vector2(480.0f, 320.0f));
    ScreenCoord::setRealWorldScreenSize(DeviceHelpers::screenDimensionsInMMLandscape());
    GameSettings::LineWidth = ScreenCoord::sResConvert.X * 3.0f;

    mGameCenterManager = std::make_unique<GameCenterManager>(_achievementService());

    // The user store is set by the program's start (the folder it was given).
    createUserFolders();
    // A save that cannot be written is told of once a run, when the player
    // can read it: marked until then, so that a run that ends first (a quit
    // from inside a level) leaves it for the next start, which tells it first.
    mUntoldSaveFailures.clear();
    for (const auto& [file, why] : Plonko::SaveFailureMarks::marked(GameSettings::UserStoreBasePath)) {
        mUntoldSaveFailures.push_back({file, why, true});
    }
    std::weak_ptr<bool> alive = mLifetime;
    GameSettings::setSaveFailedNotice([this, alive](GameSettings::SavedFile file, GameSettings::SaveFailure why) {
        if (alive.expired()) return;
        mUntoldSaveFailures.push_back({file, why, false});
        Plonko::SaveFailureMarks::mark(GameSettings::UserStoreBasePath, {file, why});
    });

    Orvane::PlatformManager* platform = Orvane::PlatformManager::getInstancePtr();
    // The window may be made any size, and the picture is drawn at its own
    // pixels: pictures and fonts come from the largest of the content's sizes.
    if (DeviceHelpers::isIpad()) platform->setCurrentPlatform(Orvane::PlatformManager::PT_TABLET);
    else platform->setCurrentPlatform(Orvane::PlatformManager::PT_HIGH_RES);
    // Without a touch screen the hints speak of keys and clicks.
    Plonko::DesktopVariant::setTouchScreen(Platform::TouchInput::touchScreenPresent());

    _explainFilesLeftAsTheyAre();
    GameSettings::loadSettings();
    ++GameSettings::LaunchCount;
    if (!GameSettings::settingsKeptAs().empty()) _explainSettingsKeptAside();

    // Installs, upgrades or (when unreadable) moves aside and replaces the
    // player's database, then opens it for the rest of the run. Its tidy of
    // the saved replays tries a replay of unknown level as it would be watched.
    Plonko::SavedReplayFiles::setLevelFit(&Plonko::Screen_ReplayController::savedReplayFitsLevel);
    if (!GameSettings::prepareProgressDatabase()) {
        Log::error("no progress database could be opened");
        _explainMissingDatabase();
    } else {
        // A finish killed before its best-time ghost was written: the
        // player's own best times say which ghost counts.
        GameSettings::settleStagedGhosts();
        if (!GameSettings::databaseCanBeWritten()) {
            // Played as it is: the file is the player's and whole, so it stays.
            _explainProgressNotKept();
        } else if (!GameSettings::databaseKeptAs().empty()) {
            _explainProgressKeptAside();
        }
    }

    mMessageForwarder = std::make_unique<ViewControllerMessageForwarder>(this);

    if (!loadTextScripts()) {
        _refuseStartWithoutTexts();
        return;
    }

    Orvane::AchievementManager* achievements = Orvane::AchievementManager::getInstancePtr();
    achievements->setDatabase(GameSettings::Database);
    achievements->setImageBasePath("Content/Textures/Achievements/");
    achievements->loadAchievements("Achievements");
    registerUpwardCalls();

    ScreenManager::setLayerCount(2);

    // The texture cache lives on this thread; other threads hand removals to it.
    Orvane::TextureManager::getManager()->setMainThreadPoster([](std::function<void()> work) {
        Platform::MainThreadQueue::getShared().post(std::move(work));
    });

    ScreenManager::pushScreen(new Plonko::Screen_Splash(), true);
}

void Plonko3ViewController::registerUpwardCalls()
{
    // The libraries below the screens reach them only through these.
    Orvane::AchievementManager::getInstancePtr()->setAchievementNotificationEvent(
        &Plonko::DrawOnTop::achievementCelebration, Plonko::DrawOnTop::getInstancePtr());
    if (Plonko::ScreenFactory::canMake(Plonko::SID_CAR_CHOOSER)) {
        GameSettings::setCarChooserMaker(
            []() -> Orvane::GameScreen* { return Plonko::ScreenFactory::make(Plonko::SID_CAR_CHOOSER); });
    } else {
        GameSettings::setCarChooserMaker(nullptr);
        Log::warning("no car chooser: a skin selected from outside leaves the screens as they are");
    }
}

void Plonko3ViewController::_explainMissingDatabase()
{
    const std::string seed = GameSettings::ContentBasePath + "/Data/Zq3.db";
    if (!Orvane::FileHelper::fileExists(seed)) {
        // Without the levels' own records there is nothing to list or play.
        const std::string message =
            "The game's level records are missing (" + seed + "). Please reinstall the game.";
        Log::warningf("%s", message.c_str());
        if (mServices != nullptr) mServices->showAlert("Plonko 3", message, {"OK"}, seed);
        return;
    }
    // The levels can still be played from the bundled records; nothing is kept.
    if (!GameSettings::openDatabase(seed, SQLITE_OPEN_READONLY)) Log::error("the bundled records cannot be read");
    _explainProgressNotKept();
}

void Plonko3ViewController::_explainProgressNotKept()
{
    const std::string& user = GameSettings::UserStoreBasePath;
    const std::string database = user + "/Zq3.db";
    std::string message;
    std::string named = database;
    if (GameSettings::databaseHeld()) {
        // Nothing is wrong with the file: it is there again once the other program lets it go.
        message = "Your progress cannot be saved: the progress database " + database +
                  " is in use by another program. You can play, but nothing will be kept. Close that program and "
                  "start the game again to play on with your progress.";
    } else if (!GameSettings::databaseOutOfReach().empty()) {
        // Nor with this one: it is there again once its disk or folder is.
        message = "Your progress cannot be saved: the progress database " + database + ", a link to " +
                  GameSettings::databaseOutOfReach() +
                  ", cannot be reached. You can play, but nothing will be kept. Start the game again once it can be "
                  "reached to play on with your progress.";
    } else if (!GameSettings::databaseUnopenedReason().empty()) {
        // Left as it is: a start that can open it plays on with it.
        message = "Your progress cannot be saved: the progress database " + database + " cannot be opened (" +
                  GameSettings::databaseUnopenedReason() + "). You can play, but nothing will be kept.";
        // The deepest path the message holds is the one shortened to fit.
        if (!GameSettings::databaseRealPathTooDeep().empty()) named = GameSettings::databaseRealPathTooDeep();
    } else {
        // The folder is named only when it is what cannot be written, judged
        // with the rights the game writes with.
        std::error_code ec;
        const bool folderWritable =
            fs::is_directory(user, ec) && ::faccessat(AT_FDCWD, user.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
        if (!folderWritable) named = user;
        message = "Your progress cannot be saved: " +
                  (folderWritable ? "the progress database " : std::string("the folder ")) + named +
                  " cannot be written. You can play, but nothing will be kept.";
    }
    Log::warningf("%s", message.c_str());
    // However deep the folder, what is wrong and what the player can do are shown whole.
    if (mServices != nullptr) mServices->showAlert("Plonko 3", message, {"OK"}, named);
}

void Plonko3ViewController::_explainProgressKeptAside()
{
    // The player's copy is kept whole, and the player may want it back.
    const std::string& kept = GameSettings::databaseKeptAs();
    const std::string message =
        "Your progress database could not be used as it was, so the game started a new one. The old one is kept as " +
        kept + "; " + carriedInPlayersWords();
    Log::warningf("%s", message.c_str());
    if (mServices != nullptr) mServices->showAlert("Plonko 3", message, {"OK"}, kept);
    GameSettings::databaseKeptAsideTold();
}

void Plonko3ViewController::_explainSettingsKeptAside()
{
    // The player's settings are kept whole, and the player may want them back.
    const std::string message = "Your settings could not be used as they were, so the game started with fresh "
                                "ones. The old ones are kept as " +
                                GameSettings::settingsKeptAs() + ".";
    Log::warningf("%s", message.c_str());
    if (mServices != nullptr) mServices->showAlert("Plonko 3", message, {"OK"}, GameSettings::settingsKeptAs());
}

void Plonko3ViewController::_explainFilesLeftAsTheyAre()
{
    using Kind = Orvane::FileHelper::EntryKind;
    using SavedFile = GameSettings::SavedFile;
    struct Name {
        std::string name;
        Kind kind;
        std::optional<SavedFile> saved; // the saves the player hears of
        bool mayBeRefused;              // a file of the game's this user may not read or write is left
    };
    std::vector<Name> names = {{QC::RestoreFile, Kind::File, SavedFile::Suspend, true},
                               {"defaults.plist", Kind::File, std::nullopt, true},
                               {"Cookies.txt", Kind::File, std::nullopt, false}};
    for (const std::string& folder : userFolderNames()) {
        const std::optional<SavedFile> saved = folder == "Replays"        ? std::optional(SavedFile::Replays)
                                               : folder == "GhostReplays" ? std::optional(SavedFile::Ghost)
                                                                          : std::nullopt;
        names.push_back({folder, Kind::Folder, saved, false});
    }
    const std::string& user = GameSettings::UserStoreBasePath;
    std::string away;
    std::string refused;
    const auto add = [](std::string& list, const std::string& item) { list += (list.empty() ? "" : "; ") + item; };
    // The settings, their digest and their key are one set, left as one.
    for (const GameSettings::SettingsFileLeft& file : GameSettings::settingsLeftAsTheyAre(user)) {
        add(file.outOfReach ? away : refused, file.told);
        GameSettings::toldUnsavedAtStart(SavedFile::Settings);
    }
    for (const Name& n : names) {
        const std::string path = user + "/" + n.name;
        if (const auto link = Orvane::FileHelper::linkOutOfReach(path, n.kind)) {
            add(away, n.name + ", a link to " + link->told());
        } else if (const int refusal = n.mayBeRefused ? Orvane::FileHelper::refusedToThisUser(path) : 0) {
            add(refused, n.name + " (" + std::strerror(refusal) + ")");
        } else {
            continue;
        }
        if (n.saved) GameSettings::toldUnsavedAtStart(*n.saved);
    }
    // Each best-time ghost is a set of files: one of another user's leaves its set as it is.
    std::error_code ec;
    for (fs::directory_iterator it(user + "/GhostReplays", ec), end; !ec && it != end; it.increment(ec)) {
        if (const int refusal = Orvane::FileHelper::refusedToThisUser(it->path().string())) {
            add(refused, "GhostReplays/" + it->path().filename().string() + " (" + std::strerror(refusal) + ")");
        }
    }
    if (away.empty() && refused.empty()) return;
    // Left as they are: a start that reaches them, or may use them, plays on with them.
    std::string message;
    if (!away.empty()) {
        message = "Some of your files in " + user +
                  " cannot be reached, so the game leaves them as they are and does not save them this run: " + away +
                  ". Start the game again once they can be reached to play on with them.";
    }
    if (!refused.empty()) {
        message += std::string(message.empty() ? "" : " ") + "Some of your files in " + user +
                   " cannot be read or written by you, so the game leaves them as they are and does not save them "
                   "this run: " +
                   refused + ". Make them yours again (a backup restored by another user leaves them theirs) to "
                             "play on with them.";
    }
    Log::warningf("%s", message.c_str());
    if (mServices != nullptr) mServices->showAlert("Plonko 3", message, {"OK"}, user);
}

void Plonko3ViewController::_refuseStartWithoutTexts()
{
    // Every caption, button and notice comes from the text table: without it
    // the screens would show bare keys, so the game says so and closes.
    const std::string table = GameSettings::ContentBasePath + "/Script/Zq3.txt";
    const std::string message = "The game's texts are missing or damaged (" + table + "). Please reinstall the game.";
    Log::errorf("%s", message.c_str());
    if (mServices != nullptr) mServices->showAlert("Plonko 3", message, {"OK"}, table);
    Platform::SyntheticEvents::pushQuit();
}

void Plonko3ViewController::createUserFolders()
{
    for (const std::string& name : userFolderNames()) createDirectoryHere(GameSettings::UserStoreBasePath, name);
}

bool Plonko3ViewController::createDirectoryHere(const std::string& base, const std::string& name)
{
    const std::string path = base + "/" + name;
    // A link the player keeps there that leads to no folder is kept aside and
    // the folder made in its place; none is made at a link's end. One out of
    // reach now is left, and told at the start.
    if (Orvane::FileHelper::makeFolder(path)) return true;
    if (Orvane::FileHelper::linkOutOfReach(path, Orvane::FileHelper::EntryKind::Folder)) return false;
    Log::errorf("could not create directory [%s] -- full path is [%s]", name.c_str(), path.c_str());
    return false;
}

bool Plonko3ViewController::updateLanguageSettings()
{
    const std::string code = mServices != nullptr ? mServices->preferredLanguage() : std::string("en");
    if (code == mLanguageStandardString) return true;
    mLanguageStandardString = code;
    const std::vector<Orvane::Language> languages = {Orvane::TextManager::CountryInfoToLanguage(code)};
    Orvane::TextManager::mDictionary.clear();
    const std::string table = GameSettings::ContentBasePath + "/Script/Zq3.txt";
    if (Orvane::TextManager::loadScriptFromTSV(table, languages)) return true;
    Log::errorf("the text table %s cannot be read", table.c_str());
    mLanguageStandardString = "none";  // the next call tries again
    return false;
}

bool Plonko3ViewController::loadTextScripts()
{
    if (!updateLanguageSettings()) return false;
    const std::string folder = GameSettings::UserStoreBasePath + "/Scripts";
    const std::vector<Orvane::Language> languages = {
        Orvane::TextManager::CountryInfoToLanguage(mLanguageStandardString)};
    std::error_code ec;
    fs::recursive_directory_iterator it(folder, ec);
    if (ec) return true;
    for (; it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (ec) break;
        const fs::path relative = fs::relative(it->path(), folder, ec);
        Log::infof("loadDownloadedScripts - file %s", relative.string().c_str());
        if (it->is_regular_file(ec) && it->path().extension() == ".script")
            Orvane::TextManager::loadScriptFromTSV(it->path().string(), languages);
    }
    return true;
}

void Plonko3ViewController::_startPlay()
{
    // Play begins once the splash screen has finished: the saved stack, or a
    // fresh game when asked for one.
    if (mUserDefaults != nullptr && mUserDefaults->getBool("force_fresh_load")) {
        mUserDefaults->setBool("force_fresh_load", false);
        mUserDefaults->synchronize();
        SuspendFile::passOver(SuspendFile::getPath());
        initNewGame();
        return;
    }
    SuspendFile::restore(SuspendFile::getPath());
}

void Plonko3ViewController::_startPlayAfterLink()
{
    // A link that took over the start but showed nothing (a failed or
    // declined download, a level that is not there) would leave the player
    // on the splash screen for good: once nothing waits any more and the
    // splash is on top again, play begins as it would have without the link.
    if (mLinkActions.isDownloadRunning() || ScreenManager::getPrepCount() > 0 || ScreenManager::isFlushRequested())
        return;
    if (ScreenManager::getScreenWithName(Plonko::SID_SPLASH) == nullptr) {
        mStartWaitsForLink = false;  // the link's screens replaced the splash
        SuspendFile::passOver(SuspendFile::getPath());
        return;
    }
    const Orvane::GameScreen* top = ScreenManager::peekTop();
    if (top == nullptr || top->getName() != Plonko::SID_SPLASH) return;  // a notice is still up
    mStartWaitsForLink = false;
    _startPlay();
}

void initNewGame()
{
    Log::info("starting a new game...");
    ScreenManager::clearPrepScreens();
    ScreenManager::replaceAllScreens(new Plonko::Screen_MainMenu());
}

// --- Life cycle ------------------------------------------------------------------

void Plonko3ViewController::resigningActive()
{
    SuspendFile::pauseRunningLevel();
}

void Plonko3ViewController::applicationExiting()
{
    // A rebuild still loading gets no further state.
    SuspendFile::closeInput();
    mCameBackFromSuspension = false;
    saveState();
    stopAccelerometer();
}

bool Plonko3ViewController::saveState()
{
    const bool saved = SuspendFile::save(SuspendFile::getPath());
    // The settings are the player's progress: kept even when the stack is not.
    if (!GameSettings::saveSettings()) Log::error("the settings could not be saved");
    if (mFacebookManager) mFacebookManager->encodeAccessTokens();
    if (mUserDefaults != nullptr) mUserDefaults->synchronize();
    return saved;
}

void Plonko3ViewController::backFromSuspension()
{
    mCameBackFromSuspension = true;
    if (mGameCenterManager) mGameCenterManager->authenticateLocalPlayer();
    if (Orvane::SoundManager* sound = GameSettings::getSoundManager()) {
        if (sound->systemMusicIsPlaying()) sound->stopMusic();
        else if (!sound->isMusicPlaying()) sound->playMusic(-1);
    }
}

Platform::AchievementService& Plonko3ViewController::_achievementService()
{
    if (mAchievementService == nullptr) {
        mOwnAchievementService = std::make_unique<Platform::LinuxAchievementService>();
        mAchievementService = mOwnAchievementService.get();
    }
    return *mAchievementService;
}

FacebookManager* Plonko3ViewController::getFacebookManager()
{
    if (!mFacebookManager) {
        if (mSocialClient == nullptr) {
            mOwnSocialClient = std::make_unique<Platform::LinuxSocialNetworkClient>();
            mSocialClient = mOwnSocialClient.get();
        }
        // The application's id and key are the publisher's: configuration, never the source.
        std::string appId;
        std::string apiKey;
        Plonko::UserConfiguration::getValue(GameSettings::UserStoreBasePath, "facebook_app_id", appId);
        Plonko::UserConfiguration::getValue(GameSettings::UserStoreBasePath, "facebook_api_key", apiKey);
        const std::string documents =
            GameSettings::UserStoreBasePath.empty() ? std::string()
                                                    : GameSettings::UserStoreBasePath + "/" + kDocumentsFolder;
        mFacebookManager = std::make_unique<FacebookManager>(*mSocialClient, appId, apiKey, documents, this);
    }
    return mFacebookManager.get();
}

void Plonko3ViewController::loginSuccess()
{
    BroadcastManager::getInstancePtr()->messageTx(Message_NotifyFacebookLogin(true));
}

void Plonko3ViewController::loginFailed(bool cancelled)
{
    (void)cancelled;
    BroadcastManager::getInstancePtr()->messageTx(Message_NotifyFacebookLogin(false));
}

void Plonko3ViewController::logoutSuccess()
{
    BroadcastManager::getInstancePtr()->messageTx(Message_NotifyFacebookLogin(false));
}

// --- Dialogs ---------------------------------------------------------------------------

Platform::TextInput& Plonko3ViewController::getTextInput()
{
    return mTextEntry->getTextInput();
}

void Plonko3ViewController::showLoadingIndicator()
{
    mLoadingIndicator.show();
    _redrawStill();
    _turnIndicatorWhileStill();
}

void Plonko3ViewController::hideLoadingIndicator()
{
    if (!mLoadingIndicator.isShown()) return;
    mLoadingIndicator.hide();
    _redrawStill();
}

bool Plonko3ViewController::_indicatorTurnsStill() const
{
    return mLoadingIndicator.isShown() && !mAnimating && mInitialized && mContext && mView.isCovered();
}

void Plonko3ViewController::_turnIndicatorWhileStill()
{
    if (mStillIndicatorTimer != 0 || !_indicatorTurnsStill()) return;
    Platform::TimerQueue& timers = mRunLoop.getTimerQueue();
    mStillIndicatorTimer = timers.schedule(
        kStillIndicatorInterval,
        [this, &timers] {
            if (!_indicatorTurnsStill()) {
                timers.cancel(mStillIndicatorTimer);
                mStillIndicatorTimer = 0;
                return;
            }
            mLoadingIndicator.advance(static_cast<float>(kStillIndicatorInterval));
            _redrawStill();
        },
        kStillIndicatorInterval);
}

void Plonko3ViewController::_redrawStill()
{
    if (mAnimating || !mInitialized || !mContext) return;  // the next frame shows it
    mView.setFramebuffer();
    ScreenManager::draw();
    mLoadingIndicator.draw(mView.getBoundsSize().X, mView.getBoundsSize().Y);
    mWebViewHost.drawCover(mView.getBoundsSize().X, mView.getBoundsSize().Y);
    mView.presentFramebuffer();
}

void Plonko3ViewController::_showStillPicture()
{
    if (mAnimating) return;  // the next frame shows it
    mView.presentFramebuffer();
}

void Plonko3ViewController::showConnectionErrorNotice()
{
    if (mConnectionErrorNotice) {
        mConnectionErrorNotice();
        return;
    }
    _pushNotice("GENERIC_CONNECTION_ERROR_1", "GENERIC_CONNECTION_ERROR_2");
}

Plonko::Screen_DialogueBox* Plonko3ViewController::_makeNotice(const std::string& key1, const std::string& key2)
{
    return _makeNoticeOf(Orvane::TextManager::getString(key1), Orvane::TextManager::getString(key2));
}

Plonko::Screen_DialogueBox* Plonko3ViewController::_makeNoticeOf(const std::string& line1, const std::string& line2)
{
    auto* notice = new Plonko::Screen_DialogueBox();
    notice->mDialogueKind = Plonko::Screen_DialogueBox::DK_ONE_BUTTON;
    notice->setText(line1, line2);
    return notice;
}

void Plonko3ViewController::_pushNotice(const std::string& key1, const std::string& key2)
{
    _pushNoticeOf(_makeNotice(key1, key2));
}

void Plonko3ViewController::_pushNoticeOf(Plonko::Screen_DialogueBox* notice)
{
    ScreenManager::prepPushScreen(notice);
    ScreenManager::flushPrepScreens();
}

void Plonko3ViewController::_tellFailedSaves()
{
    // The last game's that this run met again are told once, as this run's.
    for (auto f = mUntoldSaveFailures.begin(); f != mUntoldSaveFailures.end();) {
        const bool metAgain = f->lastGame && std::any_of(mUntoldSaveFailures.begin(), mUntoldSaveFailures.end(),
                                                         [&f](const UntoldSaveFailure& g) {
                                                             return !g.lastGame && g.file == f->file && g.why == f->why;
                                                         });
        f = metAgain ? mUntoldSaveFailures.erase(f) : f + 1;
    }
    if (mUntoldSaveFailures.empty() || mGoGame || mStartWaitsForLink) return;
    // Not over a level being driven, a screen about to make way for others,
    // or another notice, question or text entry: it waits for a screen the
    // player can stop at.
    const Orvane::GameScreen* top = ScreenManager::peekTop();
    if (top == nullptr) return;
    switch (top->getName()) {
    case Plonko::SID_GAME:
    case Plonko::SID_SPLASH:
    case Plonko::SID_LOADING:
    case Plonko::SID_COUNTDOWN:
    case Plonko::SID_DIALOGUE_BOX:
    case Plonko::SID_TEXT_INPUT: return;
    default: break;
    }
    const auto [file, why, lastGame] = mUntoldSaveFailures.front();
    mUntoldSaveFailures.erase(mUntoldSaveFailures.begin());
    // Its mark stays while this run still has the same to tell.
    if (std::none_of(mUntoldSaveFailures.begin(), mUntoldSaveFailures.end(),
                     [file = file, why = why](const UntoldSaveFailure& f) { return f.file == file && f.why == why; })) {
        Plonko::SaveFailureMarks::unmark(GameSettings::UserStoreBasePath, {file, why});
    }
    // A full disk is said as such: the player can free space.
    const bool full = why == GameSettings::SaveFailure::DiskFull;
    std::pair<const char*, const char*> keys;
    switch (file) {
    case GameSettings::SavedFile::Settings:
        keys = {"SETTINGS_SAVE_FAILED_LINE1", full ? "SETTINGS_SAVE_FAILED_DISK_FULL" : "SETTINGS_SAVE_FAILED_LINE2"};
        break;
    case GameSettings::SavedFile::Replays:
        keys = {"REPLAY_SAVE_FAILED_LINE1", full ? "REPLAY_SAVE_FAILED_DISK_FULL" : "REPLAY_SAVE_FAILED_LINE2"};
        break;
    case GameSettings::SavedFile::Suspend:
        keys = {"SUSPEND_SAVE_FAILED_LINE1", full ? "SUSPEND_SAVE_FAILED_DISK_FULL" : "SUSPEND_SAVE_FAILED_LINE2"};
        break;
    case GameSettings::SavedFile::Ghost:
        keys = {"GHOST_SAVE_FAILED_LINE1", full ? "GHOST_SAVE_FAILED_DISK_FULL" : "GHOST_SAVE_FAILED_LINE2"};
        break;
    case GameSettings::SavedFile::Progress:
        // Another program's lock is named: the player can close it.
        keys = {"PROGRESS_HELD_LINE1", full ? "PROGRESS_SAVE_FAILED_DISK_FULL"
                                       : why == GameSettings::SaveFailure::Held ? "PROGRESS_HELD_LINE2"
                                                                                  : "PROGRESS_SAVE_FAILED_LINE2"};
        break;
    }
    // One of the last game's: why, as it was then.
    if (lastGame) {
        keys.second = full ? "LAST_GAME_DISK_FULL"
                           : why == GameSettings::SaveFailure::Held ? "LAST_GAME_HELD" : "LAST_GAME_CANNOT_WRITE";
    }
    Plonko::Screen_DialogueBox* notice = _makeNotice(keys.first, keys.second);
    // What the player was told stands beside the failure's detail in the log.
    Log::infof("the player is told: %s %s", notice->mLine1.c_str(), notice->mLine2.c_str());
    _pushNoticeOf(notice);
}

bool Plonko3ViewController::_openOutside(const std::string& url)
{
    if (mServices == nullptr) {
        _pushNotice("OPEN_OUTSIDE_FAILED_1", "OPEN_OUTSIDE_FAILED_2");
        return false;
    }
    return mServices->openURL(
        url, _noticeWhenFailed("OPEN_OUTSIDE_FAILED_1", "OPEN_OUTSIDE_FAILED_2", "OPEN_OUTSIDE_NO_PROGRAM_2"));
}

bool Plonko3ViewController::_openFileOutside(const std::string& path)
{
    if (mServices == nullptr) {
        _pushNotice("OPEN_OUTSIDE_FAILED_1", "OPEN_OUTSIDE_FAILED_2");
        return false;
    }
    return mServices->openFile(
        path, _noticeWhenFailed("OPEN_OUTSIDE_FAILED_1", "OPEN_OUTSIDE_FAILED_2", "OPEN_OUTSIDE_NO_PROGRAM_2"));
}

Platform::ProgramFailed Plonko3ViewController::_noticeWhenFailed(const std::string& key1,
                                                                 const std::string& missingKey2,
                                                                 const std::string& failedKey2)
{
    std::weak_ptr<bool> alive = mLifetime;
    return [this, alive, key1, missingKey2, failedKey2](const Platform::ProgramFailure& failure) {
        if (alive.expired()) return;
        // The program's name and how it ended are the log's (the services
        // wrote them there); the player hears what it means for them.
        using Kind = Platform::ProgramFailure::Kind;
        std::string key2 = failedKey2;
        if (failure.kind == Kind::Refused) key2 = "OPEN_OUTSIDE_REFUSED_2";
        else if (failure.kind == Kind::Missing) key2 = missingKey2;
        _pushNotice(key1, key2);
    };
}

// --- Dispatcher --------------------------------------------------------------------

namespace {

// A payload is read only from a platform request of its own class: the id
// alone does not say which class a message is.
template <class T>
const T* payload(const Orvane::Message& msg)
{
    if (msg.getCategory() != Orvane::MC_PLATFORM) return nullptr;
    return dynamic_cast<const T*>(&msg);
}

void send(const Orvane::Message& msg)
{
    BroadcastManager::getInstancePtr()->messageTx(msg);
}

} // namespace

bool Plonko3ViewController::messageRx(const Orvane::Message& msg)
{
    const int id = msg.getID();
    const bool analytics = msg.getCategory() == Orvane::MC_ANALYTICS;

    if (mBackendBridge != nullptr) {
        if (const std::optional<bool> consumed = mBackendBridge->messageRx(msg)) return *consumed;
    }

    switch (id) {
    case QC::MID_SPLASH_DONE:
        // A first-run page that waited for the splash is the backend bridge's (it saw this first).
        mGoGame = true;
        mSplashDone = true;
        return true;
    case QC::MID_SHOW_ACHIEVEMENTS:
        if (!mGameCenterManager || !mGameCenterManager->IsPlayerAuthenticated())
            send(Orvane::Message(Orvane::MC_PLATFORM, QC::MID_NOT_SIGNED_IN));
        else if (!mGameCenterManager->showAchievements()) Log::warning("the game service's achievements cannot be shown");
        return true;
    // Asked for inside the update, before this frame is drawn: taken after the draw.
    case QC::MID_PDF_ADD_PAGE:
        if (mExportPDF && mExportPDF->isOpen()) ++mExportPDFPicturesDue;
        else exportPDFAddImage();  // refused, and said so
        return true;
    case QC::MID_PDF_END:
        if (mExportPDF && mExportPDF->isOpen()) mExportPDFEndDue = true;
        else exportPDFEnd();  // refused, and said so
        return true;
    default:
        break;
    }

    if (const auto* m = payload<Message_TextRequest>(msg)) {
        mTextEntry->present(m->mPrompt, m->mDefaultText);
        return true;
    }
    if (const auto* m = payload<Orvane::Message_AchievementUnlocked>(msg)) {
        if (mGameCenterManager) {
            mGameCenterManager->reportAchievement(
                mGameCenterManager->getAchievementForIdentifier(mBundleIdentifier + "." + m->mAchievementID),
                m->mPercentComplete);
        }
        return true;
    }
    if (const auto* m = payload<Message_StartExportPDF>(msg)) {
        exportPDFBegin(m->mName);
        return true;
    }
    if (const auto* m = payload<Message_ProgressIndicator>(msg)) {
        if (m->mShow) showLoadingIndicator();
        else hideLoadingIndicator();
        return false;  // the screens see it too
    }
    if (const auto* m = payload<Message_ShowSimpleWebView>(msg)) {
        // The page is one of the content's own: a relative path inside the content folder.
        if (!Plonko::SafePath::isConfinedRelativePath(m->mPageName)) {
            Log::warning("a local page outside the content folder is not shown");
            return true;
        }
        mWebViewHost.showLocalPage(GameSettings::ContentBasePath + "/" + m->mPageName);
        return true;
    }
    if (const auto* m = payload<Message_FramerateCritical>(msg)) {
        (void)m;  // no analytics network use to hold back
        return false;
    }
    if (analytics) {
        if (mAnalyticsSink) mAnalyticsSink(msg);
        return true;
    }

    switch (id) {
    case QC::MID_PLAYER_ALIAS_REQUEST:
        send(Message_TextResult(mGameCenterManager ? mGameCenterManager->getPlayerAliasUTF8String() : std::string()));
        return false;
    case QC::MID_SHOW_MORE_GAMES:
        ScreenManager::resetFingers();
        {
            const std::string language = mServices != nullptr ? mServices->preferredLanguage() : std::string("en");
            if (Plonko::PlonkoScreen* screen = MoreGameController::make({"MoreGames_Plonko3.xml", language})) {
                ScreenManager::prepPushScreen(screen);
                ScreenManager::flushPrepScreens();
            }
        }
        return false;
    case QC::MID_NETWORK_STATUS_REQUEST:
        send(Message_NotifyNetworkConnection(mServices != nullptr && mServices->isNetworkReachable()));
        return true;
    case QC::MID_MICROPHONE_STATUS_REQUEST:
        send(Message_NotifyMicrophoneConnection(mServices != nullptr && mServices->isMicrophoneAvailable()));
        return true;
    case QC::MID_LEADERBOARD_REQUEST:
        // No backend user yet: only the offline answer applies.
        if (mServices == nullptr || !mServices->isNetworkReachable()) send(Message_NotifyNetworkConnection(false));
        return true;
    case QC::MID_SHOW_USER_PROFILE:
    case QC::MID_SHOW_NEWS:
        // The backend shows these pages when it has them and the network is
        // reachable; otherwise the player hears why not.
        showConnectionErrorNotice();
        return true;
    case QC::MID_POST_LEVEL_TIME:
    case QC::MID_UPLOAD_GHOST:
    case QC::MID_GHOST_UPLOAD_BUSY:
    case QC::MID_SHOW_REGISTRATION:
    case QC::MID_NEWS_TICKER_REQUEST:
        // The backend client (no user on this build) serves these.
        return true;
    case QC::MID_DOWNLOAD_GHOST:
        send(Orvane::Message(Orvane::MC_PLATFORM, QC::MID_GHOST_DOWNLOAD_FAILED));
        return true;
    case QC::MID_IMPORT_SKIN_REQUEST:
        importMaterial();
        return true;
    case QC::MID_SOCIAL_POST_CAR:
        if (getFacebookManager()->IsLoggedIn()) mPostPreview->present();
        return true;
    case QC::MID_SOCIAL_LOGIN:
        if (getFacebookManager()->IsLoggedIn()) send(Message_NotifyFacebookLogin(true));
        else getFacebookManager()->login();
        return false;
    case QC::MID_SOCIAL_LOGOUT:
        if (getFacebookManager()->IsLoggedIn()) getFacebookManager()->logout();
        else send(Message_NotifyFacebookLogin(false));
        return false;
    case QC::MID_SOCIAL_LOGIN_STATE_REQUEST:
        send(Message_NotifyFacebookLogin(getFacebookManager()->IsLoggedIn()));
        return true;
    case QC::MID_VERSION_REQUEST:
        send(Message_VersionStringResult(mBundleVersion));
        return true;
    default:
        break;
    }

    if (const auto* m = payload<Message_SendURL>(msg)) {
        if (id == QC::MID_OPEN_URL) {
            _openOutside(m->mURL);
            return true;
        }
    }
    if (const auto* m = payload<Message_SendRecommendEmail>(msg)) {
        // Without a mail program that takes the message the player hears why nothing opened.
        if (mServices == nullptr || !mServices->canSendMail()) {
            Log::warning("no mail program: xdg-email is not installed");
            _pushNotice("RECOMMEND_EMAIL_FAILED_1", "RECOMMEND_EMAIL_FAILED_2");
            return true;
        }
        const std::string subject = Orvane::TextManager::getString("RECOMMEND_EMAIL_SUBJECT");
        const std::string body =
            Orvane::TextFormat::format(Orvane::TextManager::getString("RECOMMEND_EMAIL_BODY"), {Orvane::TextFormat::Arg(m->mText)});
        // The picture the mail carries, under the name the mail shows.
        mServices->sendMail(subject, body, GameSettings::ContentBasePath + "/Plonko3.png",
                            _noticeWhenFailed("RECOMMEND_EMAIL_FAILED_1", "RECOMMEND_EMAIL_FAILED_2",
                                              "RECOMMEND_EMAIL_NO_PROGRAM_2"));
        return true;
    }
    if (const auto* m = payload<Message_ExportMaterialToPhotos>(msg)) {
        exportMaterialToPhotos(m->mPath);
        return true;
    }
    if (payload<Message_RequestLeaderboardForLevel>(msg) != nullptr) return true;
    return false;
}

// --- Pictures -------------------------------------------------------------------------

std::vector<std::uint8_t> Plonko3ViewController::captureScreen(int& width, int& height)
{
    std::vector<std::uint8_t> rgba;
    width = height = 0;
    if (!mView.readPixels(rgba)) return {};
    width = mView.getFramebufferWidth();
    height = mView.getFramebufferHeight();
    return rgba;
}

bool Plonko3ViewController::exportPDFBegin(const std::string& name)
{
    const std::string folder = GameSettings::UserStoreBasePath + "/" + kDocumentsFolder;
    std::error_code ec;
    fs::create_directories(folder, ec);
    mExportPDFPath = Platform::PdfDocument::freePath(folder, name);
    if (mExportPDFPath.empty()) {
        Log::errorf("cannot write the flipbook %s: every name for it in %s is taken", name.c_str(), folder.c_str());
        return false;
    }
    if (!mExportPDF) mExportPDF = std::make_unique<Platform::PdfDocument>();
    if (!mExportPDF->begin(mExportPDFPath, kPDFTitle, kPDFCreator)) {
        Log::errorf("cannot write the flipbook %s", mExportPDFPath.c_str());
        return false;
    }
    return true;
}

bool Plonko3ViewController::exportPDFAddImage()
{
    if (!mExportPDF || !mExportPDF->isOpen()) {
        Log::warning("a flipbook picture without a document is refused");
        return false;
    }
    int width = 0;
    int height = 0;
    const std::vector<std::uint8_t> rgba = captureScreen(width, height);
    const double aspect = ScreenCoord::sScreenSize.Y > 0.0f
                              ? static_cast<double>(ScreenCoord::sScreenSize.X) / ScreenCoord::sScreenSize.Y
                              : 1.5;
    return mExportPDF->addImage(rgba, width, height, aspect);
}

void Plonko3ViewController::_takeDueFlipbookPictures()
{
    for (; mExportPDFPicturesDue > 0; --mExportPDFPicturesDue) exportPDFAddImage();
    if (mExportPDFEndDue) {
        mExportPDFEndDue = false;
        exportPDFEnd();
    }
}

bool Plonko3ViewController::exportPDFEnd()
{
    if (!mExportPDF || !mExportPDF->isOpen()) {
        Log::warning("the end of a flipbook without a document is refused");
        return false;
    }
    return mExportPDF->end();
}

void Plonko3ViewController::exportMaterialToPhotos(const std::string& imagePath)
{
    Message_ExportMaterialToPhotosCompleted done;
    std::string error;
    done.mSuccess = mServices != nullptr && mServices->saveToPhotoAlbum(imagePath, error);
    if (!done.mSuccess) done.mErrorText = error.empty() ? "The photo album is not available." : error;
    Log::info("exportMaterialFinished!");
    send(done);
}

void Plonko3ViewController::importMaterial()
{
    mPhotoImport->start();
}

void Plonko3ViewController::setImagePicker(Platform::ImagePicker* picker)
{
    mPhotoImport->setImagePicker(picker);
}

bool Plonko3ViewController::holdsFrames() const
{
    return showingFullScreenWebView() || mPhotoImport->isPicking();
}

void Plonko3ViewController::_standStillForPick(bool open)
{
    // A page that came meanwhile keeps the game as it holds it.
    if (showingFullScreenWebView()) return;
    // The desktop's chooser is no modal sheet: the game's window stays
    // there to be clicked, and what a click did under it (leaving the
    // garage) would leave the picked picture nowhere to go.
    if (open) {
        ScreenManager::resetFingers();
        mView.setCovered(true);
        stopAnimation();
    } else {
        mView.setCovered(false);
        startAnimation();
    }
}
