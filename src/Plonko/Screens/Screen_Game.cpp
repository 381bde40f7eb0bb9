/*
 * Carries a level from loading through pause, retry and exit, and turns touches and key commands
 * into calls on the car. cleanupPreload sets up the camera, controls and sounds and ends by taking
 * the snapshot a retry goes back to. beingStacked quiets the level when another screen covers it,
 * and regainedTop reads mResumeAction to decide whether to continue, restart or load anew. Button
 * events meet in handleEvent, and commandBegan presses those same buttons, so keys and fingers
 * obey one set of rules. Control positions come from the mode's layout, then from the player's
 * saved file, which the customize methods write. The controls act on mCars[0], which may be null.
 */
#include "Plonko/Screens/Screen_Game.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "Orvane/Audio/SoundEffectInstance.h"
#include "Orvane/Audio/SoundManager.h"
#include "Orvane/Devices/PlatformManager.h"
#include "Orvane/Graphics/Flipbook.h"
#include "Orvane/Graphics/FontManager.h"
#include "Orvane/Graphics/GUI/WidgetHelper.h"
#include "Orvane/Graphics/GUI/WidgetManager.h"
#include "Orvane/Graphics/GUI/Widget_ClassicControls.h"
#include "Orvane/Graphics/GUI/Widget_TimedButton.h"
#include "Orvane/Graphics/ScreenCoord.h"
#include "Orvane/IO/BinaryOutputFile.h"
#include "Orvane/IO/BinaryReader.h"
#include "Orvane/IO/BinaryWriter.h"
#include "Orvane/IO/FileHelper.h"
#include "Orvane/IO/Log.h"
#include "Orvane/Messaging/BroadcastManager.h"
#include "Orvane/Replay/ReplayManager.h"
#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Orvane/Text/TextManager.h"
#include "Plonko/GameSettings.h"
#include "Plonko/Message_FramerateCritical.h"
#include "Plonko/QuivoConstant.h"
#include "Plonko/Screens/BestTimeGhostWriter.h"
#include "Plonko/Screens/DrawOnTop.h"
#include "Plonko/Screens/ScreenFactory.h"
#include "Plonko/Screens/Screen_DialogueBox.h"
#include "Plonko/Screens/Screen_LevelList.h"
#include "Plonko/Screens/TutorialHelper.h"
#include "Plonko/World/Balloon.h"
#include "Plonko/World/CameraReplay.h"
#include "Plonko/World/Car.h"
#include "Plonko/World/CarChassis.h"
#include "Plonko/World/CarTire.h"
#include "Plonko/World/DrawBodyHelper.h"
#include "Plonko/World/GamePath.h"
#include "Plonko/World/GameSoftBody.h"
#include "Plonko/World/RestoreBodyHelper.h"
#include "QuivoPhysics/World.h"

#include <sstream>

namespace Plonko {

using Orvane::Vector2;

Screen_Game::Screen_Game()
    : PlonkoScreen(kScreenId), Orvane::MessageReceiver(kMessageMask),
      mLevel(std::make_unique<Level>()), mBatch(GeometryBatch::GameScreenVertices, GeometryBatch::GameScreenIndices)
{
    // With no font manager the two fonts are left as they were initialised.
    if (Orvane::FontManager* fonts = Orvane::FontManager::getInstancePtr()) {
        mFontNormal = fonts->getFont("normal");
        mFontTitle = fonts->getFont("title");
    }
}

// Releases what the screen holds by raw pointer. After a normal exit() the sound pointers are
// already null, so deleting them again does nothing.
Screen_Game::~Screen_Game()
{
    // The replay manager was given this raw pointer in cleanupPreload, so it has to let go of it
    // before the delete.
    if (mCameraReplay != nullptr && GameSettings::ReplayManager != nullptr) {
        GameSettings::ReplayManager->removeReplayObject(mCameraReplay);
    }
    delete mCameraReplay;
    _destroyGhostCars();
    // The car pointers are only cleared, not deleted, and that happens before the level is
    // released.
    mCars.fill(nullptr);
    mLevel.reset();
    // exit() normally stops and deletes the sounds; a screen deleted without it must not leak them.
    delete mEngineSound;
    delete mTimerWarnSound;
}

void Screen_Game::enter() { PlonkoScreen::enter(); }

// Sounds are stopped before they are deleted, and the cars and level objects are only paused,
// since they stay alive until the destructor.
void Screen_Game::exit()
{
    if (mEngineSound != nullptr) mEngineSound->stop();
    for (Car* car : mCars) {
        if (car != nullptr) car->pauseSounds();
    }
    if (mTimerWarnSound != nullptr) mTimerWarnSound->stop();
    for (const auto& object : mLevel->objects()) object->pauseSounds();
    delete mEngineSound;
    mEngineSound = nullptr;
    delete mTimerWarnSound;
    mTimerWarnSound = nullptr;
    if (auto* broadcast = Orvane::BroadcastManager::getInstancePtr()) {
        // Withdraws the true that cleanupPreload broadcast when the level was ready.
        broadcast->messageTx(Message_FramerateCritical(false));
    }
    if (mTutorial != nullptr) mTutorial->killNotifications();
    _restoreTextureFilters();
}

// Everything silenced or switched off here is woken again by regainedTop.
void Screen_Game::beingStacked()
{
    PlonkoScreen::beingStacked();
    mIsTopmost = false;
    if (mEngineSound != nullptr) mEngineSound->pause();
    if (mTimerWarnSound != nullptr) mTimerWarnSound->pause();
    for (Car* car : mCars) {
        if (car != nullptr) car->pauseSounds();
    }
    for (const auto& object : mLevel->objects()) object->pauseSounds();
    // While the controls are being rearranged, the overlay on top passes its touches down to this
    // screen, so the widgets must stay active and keep their fingers. endCustomizeUI does this
    // switching off later instead.
    if (!mWidgetMgr->isCustomizeMode()) {
        mWidgetMgr->setActive(false);
        mWidgetMgr->_clearFingers();
    }
    if (mTutorial != nullptr) mTutorial->killNotifications();
}

// Runs when the covering screen has gone. With mResumeAction at RESUME_NONE it merely wakes the
// engine sound and the controls. A continue or an ordinary retry resets the action first, so that
// it is carried out once.
void Screen_Game::regainedTop()
{
    mIsTopmost = true;
    if (!mLevelOver && mEngineSound != nullptr) mEngineSound->resume();
    Orvane::ReplayManager* replays = GameSettings::ReplayManager;
    if (mResumeAction == RESUME_CONTINUE) {
        mResumeAction = RESUME_NONE;
        if (!mLevelOver) {
            for (Car* car : mCars) {
                if (car != nullptr) car->resumeSounds();
            }
        }
        // A level nothing moved while it was paused goes on untouched: putting
        // back a snapshot of the very same moment would still reset what the
        // record does not hold (the bodies' boxes and edges of the last step).
        const bool untouched = replays != nullptr && replays->mMode == Orvane::ReplayManager::MODE_RECORD &&
                               replays->getTime() == mPauseReplayTime && _pauseSnapshotIsCurrent();
        // The replay time goes back to the moment of the pause before the camera is copied from
        // mCameraReplay, and the bodies are restored last. A null replay manager also lands here,
        // because untouched is then false.
        if (!untouched) {
            if (replays != nullptr) {
                replays->playbackSetTime(mPauseReplayTime);
                replays->mMode = Orvane::ReplayManager::MODE_RECORD;
            }
            if (mCameraReplay != nullptr) {
                mCameraPos = mCameraReplay->mPosition;
                mCameraSize = mCameraReplay->mSize;
            }
            _restoreFromPause();
        }
    } else if (mResumeAction == RESUME_RETRY) {
        if (mReloadOnRetry) {
            // A beaten friend's ghost: the level is loaded anew; this screen is about to go.
            std::string level = GameSettings::SelectedLevel;
            // The name is passed from a local copy, so a change to SelectedLevel during the call
            // cannot alter it. The return then skips waking this screen's controls.
            Screen_LevelList::goPlayLevel(level, false, false);
            return;
        }
        mResumeAction = RESUME_NONE;
        ++mRetryCount;
        std::string helperGhost;
        // The equality lets the offer come up at one particular retry and not at later ones, as
        // the count only grows until cleanupPreload zeroes it. It is made only for a level that
        // was never finished and that has a helper ghost file.
        if (mRetryCount == kRetriesBeforeHelperGhost &&
            GameSettings::getLevelFieldInt(GameSettings::SelectedLevel, QuivoConstant::TimesFinished) == 0 &&
            GameSettings::getHelperGhostFilenameForLevel(GameSettings::SelectedLevel, helperGhost)) {
            auto* dialogue = new Screen_DialogueBox();
            dialogue->mKind = Screen_DialogueBox::DK_YES_NO;
            // The dialogue keeps these lines and puts them on its label when it enters, so they
            // can be set before it is pushed.
            dialogue->setText(Orvane::TextManager::getString("HELPER_GHOST_PROMPT_LINE1"),
                              Orvane::TextManager::getString("HELPER_GHOST_PROMPT_LINE2"));
            dialogue->setDismissedEvent(&Screen_Game::helperGhostPromptResult, this);
            mHelperGhostOffered = true;
            Orvane::ScreenManager::prepPushScreen(dialogue);
            Orvane::ScreenManager::flushPrepScreens();
            // The restart below is not done yet: the dialogue removes itself first and then
            // reports the pressed button to helperGhostPromptResult.
            return;
        }
        // The keyframes of the abandoned run are dropped before the restart, so the new recording
        // does not continue the old one.
        if (replays != nullptr) {
            replays->clearAllKeyframes();
            replays->mMode = Orvane::ReplayManager::MODE_RECORD;
        }
        _restoreFromRetry();
        if (mEngineSound != nullptr) mEngineSound->resume();
    }
    mWidgetMgr->setActive(true);
    // The player may have moved this button while the level was paused, so the tutorial's copy of
    // its position is refreshed.
    Orvane::Widget* transform = mWidgetMgr->getWidget(W_TRANSFORM);
    if (mTutorial != nullptr && transform != nullptr) mTutorial->mTouchCarPos = transform->getPosition();
}

// Prepares the level for its first frame. The order matters towards the end: the retry snapshot is
// taken after the camera, controls, sounds and stars exist, and the rewind slots need the size of
// that snapshot.
void Screen_Game::cleanupPreload()
{
    mCarPositionHistory.setCapacity(5);
    mCarVelocityHistory.setCapacity(15);
    const Vector2 screen = Orvane::ScreenCoord::sScreenSize;
    // A screen height of zero falls back to 1.5 instead of dividing by it; 480 by 320 gives the
    // same 1.5.
    mScreenAspect = screen.Y > 0.0f ? screen.X / screen.Y : 1.5f;
    const float zoom = mViewZoomCurve.Evaluate(0.0f);
    mCameraPos = mCarStartPositions[0];
    // The zoom is the width of the view and the height follows from the aspect: a zoom of 30 at
    // 1.5 shows 30 by 20.
    mCameraSize = Vector2(zoom, zoom / mScreenAspect);
    mCameraReplay = new CameraReplay(90);
    mCameraReplay->mPosition = mCameraPos;
    mCameraReplay->setSize(mCameraSize);
    if (GameSettings::ReplayManager != nullptr) GameSettings::ReplayManager->addReplayObject(mCameraReplay);
    mUsedTorque = mNoBrakesStarted = mDriveReleased = false;
    mPhysicsTime = 0.0f;
    // While a replay is being played the manager's mode is left alone, since recording would take
    // over from the playback.
    if (!GameSettings::PlayingReplay && GameSettings::ReplayManager != nullptr) {
        GameSettings::ReplayManager->mMode = Orvane::ReplayManager::MODE_RECORD;
    }
    _buildUI(true);

    // Headless runs have no sound device: a missing instance is simply not played.
    if (Orvane::SoundManager* sounds = GameSettings::getSoundManager()) {
        mEngineSound = sounds->newSoundFromGroup(13);
        mTimerWarnSound = sounds->newSoundFromGroup(14);
        // Unless the level is freshly loaded or a replay is playing, the engine starts here, with
        // its volume set to zero first so that it begins unheard.
        if (!GameSettings::FreshLevelLoad && !GameSettings::PlayingReplay && mEngineSound != nullptr) {
            mEngineSound->setVolume(0.0f);
            mEngineSound->play(1.0f);
        }
        sounds->playMusic(-1);
        sounds->pushVolumeSettings();
        sounds->setListenerPosition(mCameraPos.X, mCameraPos.Y, 10.0f);
    }

    mHappyStars.clear();
    if (mCars[0] != nullptr) {
        for (int i = 0; i < 12; ++i) {
            // The step is 30 degrees in radians, so twelve stars go once round the chassis: star 3
            // is at 90 degrees, with an offset of about (0, length).
            const float a = 0.523599f * static_cast<float>(i);
            const float length = GameSettings::randomRange(4.0f, 0.25f);
            const Vector2 offset(length * std::cos(a), length * std::sin(a));
            mHappyStars.emplace_back(mCars[0]->mChassis, offset, GameSettings::randomRange(200.0f, 20.0f),
                                     GameSettings::randomRange(5.0f, 0.25f));
        }
    }
    mNewBestTimeText = Orvane::TextManager::getString("NEW_BEST_TIME");

    // The flag is up only while saveState writes this snapshot. The stream is emptied and its
    // error state cleared before the seeks, because a stream in a failed state does not move its
    // positions.
    mSnapshotInProgress = true;
    mRetrySnapshot.str(std::string());
    mRetrySnapshot.clear();
    mRetrySnapshot.seekp(0);
    mRetrySnapshot.seekg(0);
    {
        Orvane::BinaryWriter writer(mRetrySnapshot);
        saveState(writer);
    }
    // The writer's block has ended before the stream is measured. tellp returns -1 on a failed
    // stream, which the max below turns into a size of 0.
    mSnapshotInProgress = false;
    // The rewind slots are sized from the level's own snapshot.
    _initRewindPoints(static_cast<std::size_t>(std::max<std::streamoff>(mRetrySnapshot.tellp(), 0)));

    GameSettings::getStarTimesForLevel(GameSettings::SelectedLevel, mStarTimes[0], mStarTimes[1], mStarTimes[2]);
    mNewBestTime = false;
    mRetryCount = 0;
    if (DrawOnTop* onTop = DrawOnTop::getInstancePtr()) onTop->showHideStarCount(false);
    if (auto* broadcast = Orvane::BroadcastManager::getInstancePtr()) {
        broadcast->messageTx(Message_FramerateCritical(true));
    }
}

bool Screen_Game::messageRx(const Orvane::Message& message) { return _ghostMessageRx(message); }

// Only the Y axis is kept. Its sign is turned for orientation 2, so a reading of 0.3 is stored
// there as -0.3.
void Screen_Game::accelerometerChanged(float, float y, float)
{
    mAccelY = GameSettings::CurrentDeviceOrientation == 2 ? -y : y;
}

// Replaces the whole stack with a menu and a notice, for a level whose mLoadError is set.
void Screen_Game::_refuseLevel()
{
    mLoadRefused = true;
    Orvane::Log::errorf("Game screen: the level %s cannot be played: %s", GameSettings::SelectedLevel.c_str(),
                        mLoadError.c_str());
    // Back where the level was started from, the notice over it.
    const auto from = static_cast<ScreenId>(GameSettings::LaunchedGameplayFromScreen);
    // Only the level list and the replay list are returned to; a launch from anywhere else ends at
    // the main menu.
    PlonkoScreen* back = ScreenFactory::make(from == SID_LEVEL_LIST || from == SID_REPLAY_LIST ? from : SID_MAIN_MENU);
    auto* notice = new Screen_DialogueBox();
    notice->mKind = Screen_DialogueBox::DK_ONE_BUTTON;
    notice->setText(Orvane::TextManager::getString("LEVEL_LOAD_ERROR_LINE1"),
                    Orvane::TextManager::getString("LEVEL_LOAD_ERROR_LINE2"));
    // The pushes are queued in stacking order after the pop, so the notice ends up on top. If no
    // menu screen could be made, the notice stands alone.
    Orvane::ScreenManager::prepPopAllScreens();
    if (back != nullptr) Orvane::ScreenManager::prepPushScreen(back);
    Orvane::ScreenManager::prepPushScreen(notice);
    Orvane::ScreenManager::flushPrepScreens();
}

// ---- controls

std::string Screen_Game::uiLayoutPath()
{
    // The clamp keeps the index within the three modes: -1 picks entry 0 and 7 picks entry 2.
    const int mode = std::clamp(GameSettings::CurrentGameMode, 0, 2);
    std::string path = GameSettings::UserStoreBasePath + "/" + QuivoConstant::UILayoutFiles[mode];
    if (Orvane::PlatformManager* platform = Orvane::PlatformManager::getInstancePtr()) {
        // The tag gives each platform its own file, so positions saved on one are not written over
        // by another.
        path = platform->appendPlatformTagToFilename(path);
    }
    return path;
}

// Loads the controls of the current mode. Passing false leaves them at the layout's own places,
// which is what a reset wants.
void Screen_Game::_buildUI(bool applySavedLayout)
{
    mTiltMeterBGTexture = loadTexture("Content/Textures/InGame/tilt_meter_bg.png");
    mTiltMeterFGTexture = loadTexture("Content/Textures/InGame/tilt_meter_fg.png");
    const int mode = std::clamp(GameSettings::CurrentGameMode, 0, 2);
    // loadLayout comes first in the condition so that it runs even when an error is already
    // recorded. The earlier error is kept, and commandBegan ignores commands while there is one.
    if (!loadLayout(QuivoConstant::GameWidgetLayoutFiles[mode], mWidgetMgr) && mLoadError.empty()) {
        // Without its controls the level could neither be driven nor left.
        mLoadError = std::string("the layout ") + QuivoConstant::GameWidgetLayoutFiles[mode] + " is missing or unreadable";
    }
    // These pointers are good only until the widgets are destroyed, so each rebuild has to fetch
    // them again.
    mCarWidget = mWidgetMgr->getWidget(W_CAR);
    mBalloonWidget = mWidgetMgr->getWidget(W_BALLOON);
    // Saved positions are applied before the tutorial is told where the transform button is.
    if (applySavedLayout) _loadUIPositions();
    Orvane::Widget* transform = mWidgetMgr->getWidget(W_TRANSFORM);
    if (mTutorial != nullptr && transform != nullptr) mTutorial->mTouchCarPos = transform->getPosition();
}

// The file's shape is checked before any widget moves: a count that does
// not fit or an entry cut short refuses the file, so the controls keep the
// layout's own places. Within a whole file, an entry for an id no control
// has, or with a position that is not finite or far off the screen, is read
// and skipped alone.
bool Screen_Game::readUIPositions(std::istream& in, const Vector2& screen, std::vector<UIPosition>& out,
                                  std::string& error)
{
    // The list is emptied first, so a refused file leaves the caller with no entries.
    out.clear();
    std::vector<UIPosition> entries;
    try {
        Orvane::BinaryReader reader(in);
        // An entry takes 12 bytes, as _saveUIPositions writes it: a four-byte id and two four-byte
        // floats. Three entries therefore need 36 bytes after the count.
        const std::int32_t count = reader.ReadCount(12);
        for (std::int32_t i = 0; i < count; ++i) {
            UIPosition e{};
            reader.Read(e.id);
            reader.Read(e.x);
            reader.Read(e.y);
            // Entries gather in a local list, so a read that throws halfway passes none of them
            // on.
            entries.push_back(e);
        }
    } catch (const std::exception& ex) {
        error = ex.what();
        return false;
    }
    // Controls may be parked off the screen (the balloon area waits at -500, -500).
    const float margin = std::max(1000.0f, 2.0f * std::max(screen.X, screen.Y));
    // On a 480 by 320 screen twice the longer side is 960, so the margin is 1000 and x may run
    // from -1000 to 1480. At 1024 by 768 the margin is 2048 and x may run from -2048 to 3072.
    for (const UIPosition& e : entries) {
        const bool inReach = std::isfinite(e.x) && std::isfinite(e.y) && e.x >= -margin && e.y >= -margin &&
                             e.x <= screen.X + margin && e.y <= screen.Y + margin;
        // W_TRANSFORM is the highest id that is stored. This test comes before the position is
        // judged, so an unknown id is dropped without a warning.
        if (e.id < 0 || e.id > W_TRANSFORM) continue;
        if (!inReach) {
            Orvane::Log::warning("Game screen: control layout entry " + std::to_string(e.id) + " skipped: off the screen");
            continue;
        }
        out.push_back(e);
    }
    // A whole file counts as read even when all its entries were skipped.
    return true;
}

// Moves the controls to the player's saved places. Whatever goes wrong with the file, the controls
// stay where the layout put them and the level goes on.
void Screen_Game::_loadUIPositions()
{
    std::string path = uiLayoutPath();
    // A layout saved when the game still drew at its small size carries no
    // size tag. Its places are in points, as the tagged one's are, so it holds.
    if (Orvane::PlatformManager* platform = Orvane::PlatformManager::getInstancePtr()) {
        const int mode = std::clamp(GameSettings::CurrentGameMode, 0, 2);
        platform->findVariant(GameSettings::UserStoreBasePath + "/" + QuivoConstant::UILayoutFiles[mode], path);
    }
    std::string bytes;
    if (!Orvane::FileHelper::readWholeFile(path, bytes)) {
        // None saved is the usual case; a FIFO or device in its place is not waited on.
        if (Orvane::FileHelper::fileExists(path))
            Orvane::Log::warning("Game screen: control layout file ignored: it is not a file that can be read");
        return;
    }
    std::istringstream file(bytes);
    std::vector<UIPosition> entries;
    std::string error;
    if (!readUIPositions(file, mWidgetMgr->getScreenSize(), entries, error)) {
        Orvane::Log::warning("Game screen: control layout file ignored: " + error);
        return;
    }
    for (const UIPosition& e : entries) {
        // An id this mode's layout lacks is passed over, and a control the file does not mention
        // keeps its place.
        if (Orvane::Widget* widget = mWidgetMgr->getWidget(e.id)) widget->setPosition(Vector2(e.x, e.y));
    }
}

// Writes the format readUIPositions expects: a count, then an id, x and y for each control. Five
// controls make 4 + 5 * 12 = 64 bytes.
void Screen_Game::_saveUIPositions()
{
    try {
        Orvane::BinaryOutputFile file(uiLayoutPath());
        Orvane::BinaryWriter writer(file.stream());
        std::int32_t count = 0;
        // The count precedes the entries in the file, so the controls are counted in a pass of
        // their own. Both loops must test alike, or the count would not match what follows it.
        for (int id = 0; id <= W_TRANSFORM; ++id) {
            if (mWidgetMgr->getWidget(id) != nullptr) ++count;
        }
        writer.Write(count);
        for (int id = 0; id <= W_TRANSFORM; ++id) {
            Orvane::Widget* widget = mWidgetMgr->getWidget(id);
            if (widget == nullptr) continue;
            writer.Write(static_cast<std::int32_t>(id));
            writer.Write(widget->getPosition().X);
            writer.Write(widget->getPosition().Y);
        }
        // Reached only when every write succeeded; an exception skips the commit and is merely
        // logged, so a failed save does not interrupt the game.
        file.commit();
    } catch (const std::exception& e) {
        Orvane::Log::warning(std::string("Game screen: control layout not saved: ") + e.what());
    }
}

// Puts the controls back by rebuilding them from the layout. mCarWidget and mBalloonWidget point
// at destroyed widgets until _buildUI has fetched the new ones.
void Screen_Game::_resetUIPositions()
{
    mWidgetMgr->clearAndDestroyAllWidgets();
    _buildUI(false);
    // The rebuilt buttons may be hidden by the layout, and the player must see them to drag them,
    // as in goCustomizeUI.
    for (int id : {W_BALLOON_BUTTON, W_STICKY_BUTTON}) {
        if (Orvane::Widget* w = mWidgetMgr->getWidget(id)) w->setVisible(true);
    }
    // The default places overwrite the saved ones at once, so the next load does not bring the old
    // positions back.
    _saveUIPositions();
}

// Shows the two timed buttons even if the level has not made them available, so they too can be
// placed. Only their visibility changes, which lets endCustomizeUI tell from the enabled flag
// which ones to hide again.
void Screen_Game::goCustomizeUI()
{
    for (int id : {W_STICKY_BUTTON, W_BALLOON_BUTTON}) {
        if (Orvane::Widget* w = mWidgetMgr->getWidget(id)) w->setVisible(true);
    }
    mWidgetMgr->setCustomizeMode(true);
    // beingStacked switched the widgets off when the pause overlay came up, and without this no
    // drag would reach them.
    mWidgetMgr->setActive(true);
}

// Leaves the dragging mode, writing the file only if the layout was changed.
void Screen_Game::endCustomizeUI()
{
    if (mWidgetMgr->isLayoutChanged()) _saveUIPositions();
    for (int id : {W_STICKY_BUTTON, W_BALLOON_BUTTON}) {
        Orvane::Widget* w = mWidgetMgr->getWidget(id);
        if (w != nullptr && !w->isEnabled()) w->setVisible(false);
    }
    mWidgetMgr->setCustomizeMode(false);
    // The screen is normally still covered at this point, so the controls are put to sleep here,
    // as beingStacked would have done outside this mode.
    if (!mIsTopmost) {
        mWidgetMgr->setActive(false);
        mWidgetMgr->_clearFingers();
    }
}

// Carries out what a control reports. For the buttons, mFlag marks a press; the timed ones also
// report without it, and an mInt of 0 then ends their effect.
void Screen_Game::handleEvent(int widgetId, const Orvane::Widget::WidgetActionRet& ret, Orvane::Widget* widget)
{
    Car* car = mCars[0];
    auto* timed = dynamic_cast<Orvane::Widget_TimedButton*>(widget);
    switch (widgetId) {
    case W_DRIVE:
        // The factor reaches full torque before the control's end: 0.5 gives 0.65, while 0.8 gives
        // 1.04 and is cut to 1.
        mCarTorque[0] = std::clamp(ret.mFloat1 * 1.3f, -1.0f, 1.0f);
        if (auto* drive = dynamic_cast<Orvane::Widget_ClassicControls*>(widget); mTutorial != nullptr && drive != nullptr) {
            // A key held drives as a finger held on its side: the hints see it alike.
            Vector2 held;
            if (drive->getHoldPosition(held)) mTutorial->notifyDriveFinger(held);
        }
        if (ret.mFloat1 != 0.0f) {
            // Only the first forward drive sets mNoBrakesStarted; reversing alone does not. A
            // return to zero after that sets mDriveReleased, and driving on does not clear it
            // here.
            if (ret.mFloat1 > 0.0f && !mNoBrakesStarted) {
                mNoBrakesStarted = true;
                mDriveReleased = false;
            }
            mUsedTorque = true;
        } else if (mNoBrakesStarted) {
            mDriveReleased = true;
        }
        break;
    case W_CAR:
    case W_TRANSFORM:
        // A new player learns to drive before the car grows under a stray tap.
        if (mTutorial != nullptr && !mTutorial->mAccelerateLearnt) break;
        if (ret.mFlag && car != nullptr) car->Transform();
        break;
    case W_BALLOON:
        if (ret.mFlag && car != nullptr && car->mBalloon != nullptr && car->mBalloon->getInflated()) {
            // The button keeps running if the balloon could not be deflated, so it goes on
            // matching the balloon's state.
            const bool popped = car->deflateBalloon();
            if (auto* button = dynamic_cast<Orvane::Widget_TimedButton*>(mWidgetMgr->getWidget(W_BALLOON_BUTTON))) {
                button->setRunning(!popped);
            }
        }
        break;
    case W_BALLOON_BUTTON:
        if (car == nullptr) break;
        if (ret.mFlag) {
            const bool inflated = car->mBalloon != nullptr && car->mBalloon->getInflated();
            const bool done = inflated ? car->deflateBalloon() : car->inflateBalloon();
            // The button runs exactly when the balloon is up afterwards: a failed deflation leaves
            // it running and a failed inflation leaves it stopped.
            if (timed != nullptr) timed->setRunning(inflated ? !done : done);
        } else if (ret.mInt == 0) {
            car->deflateBalloon();
            if (widget != nullptr) widget->setVisible(false);
        }
        break;
    case W_STICKY_BUTTON:
        if (car != nullptr) {
            if (ret.mFlag) {
                car->setStickyOn(!car->mStickyOn);
            } else if (ret.mInt == 0) {
                car->setStickyOn(false);
                if (widget != nullptr) widget->setVisible(false);
            }
        }
        // Noted for each event of this button, even when there is no car to act on it.
        mUsedSticky = true;
        break;
    case W_PAUSE:
        goPause();
        break;
    default: break;
    }
}

void Screen_Game::commandBegan(Orvane::GameCommand command)
{
    // The level being driven only: not under a card, nor while its controls are moved about.
    if (!mIsTopmost || mWidgetMgr->isCustomizeMode() || mCars[0] == nullptr || !mLoadError.empty()) return;
    // Commands press the on-screen buttons instead of calling the car, so the rules in
    // handleEvent, such as the tutorial's hold on transforming, apply to keys as well.
    switch (command) {
    case Orvane::GameCommand::Back:
    case Orvane::GameCommand::Pause:
        pressButton(W_PAUSE);
        break;
    case Orvane::GameCommand::Transform:
        pressButton(W_TRANSFORM);
        break;
    case Orvane::GameCommand::Balloon:
        // Remembers whether the button was running after the key went down, whether this press
        // started it or it ran already.
        mBalloonByKey = _runTimedButton(W_BALLOON_BUTTON);
        break;
    case Orvane::GameCommand::Sticky:
        mStickyByKey = _runTimedButton(W_STICKY_BUTTON);
        break;
    default:
        break;
    }
}

// Makes sure a timed button is running and tells whether it is. A missing button counts as not
// running.
bool Screen_Game::_runTimedButton(int widgetId)
{
    auto* button = dynamic_cast<Orvane::Widget_TimedButton*>(mWidgetMgr->getWidget(widgetId));
    if (button == nullptr) return false;
    // A running button is not pressed again, because handleEvent treats a second press as
    // switching the effect off.
    if (button->isRunning()) return true;
    // A press can be taken and still start nothing, as when the balloon does not inflate, so the
    // running state is asked for afterwards.
    return pressButton(widgetId) && button->isRunning();
}

// ---- the car's drawing through the level batch

void Screen_Game::addBody(QuivoPhysics::Body& body, const std::uint16_t* polyIndices, int polyIndexCount,
                          const Vector2* uvs, const Orvane::Color& fill, const Orvane::Color& outline,
                          float outlineWidth, Orvane::PositionTextureColorVert*, int&, std::uint16_t*, int&,
                          float insideFraction, int alpha)
{
    // The vertex and index arrays of the signature stay unnamed and unused here and in the two
    // methods below: the geometry goes into mBatch.
    DrawBodyHelper::addCarPart(&body, polyIndices, polyIndexCount, uvs, fill, outline, outlineWidth, mBatch,
                               insideFraction, alpha);
}

// The fill is always white and the outline always the common line colour, so unlike addBody the
// caller chooses neither. The counts come from the vectors themselves.
void Screen_Game::addRoundedPaintedBody(QuivoPhysics::Body& body, const std::vector<std::uint16_t>& polyIndices,
                                 const std::vector<Vector2>& uvs, float wheelY, float lineWidth,
                                 Orvane::PositionTextureColorVert*, int&, std::uint16_t*, int&, float insideFraction,
                                 int alpha)
{
    DrawBodyHelper::addRoundedCarPart(&body, polyIndices.data(), static_cast<int>(polyIndices.size()), uvs.data(),
                                      static_cast<int>(uvs.size()), wheelY, Orvane::Color::White,
                                      QuivoConstant::LineColor, lineWidth, mBatch, insideFraction, alpha);
}

// Adds just the outline, so it needs neither polygon indices nor texture coordinates.
void Screen_Game::addBodyOutline(QuivoPhysics::Body& body, const Orvane::Color& color, float width,
                                 Orvane::PositionTextureColorVert*, int&, std::uint16_t*, int&, float insideFraction,
                                 int alpha)
{
    DrawBodyHelper::addBodyVertsAndIndicesOutlineOnly(&body, color, width, mBatch, insideFraction, alpha);
}

} // namespace Plonko
