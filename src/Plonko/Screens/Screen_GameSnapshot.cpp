// The game screen's snapshot record: one format for the suspend file and the
// in-memory pause, retry and rewind snapshots; pausing and resuming.
#include <stdexcept>
#include <string>

#include "Orvane/Audio/SoundManager.h"
#include "Orvane/Graphics/GUI/WidgetManager.h"
#include "Orvane/Graphics/GUI/Widget_TimedButton.h"
#include "Orvane/IO/BinaryReader.h"
#include "Orvane/IO/BinaryWriter.h"
#include "Orvane/IO/Log.h"
#include "Orvane/Replay/ReplayManager.h"
#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Plonko/GameSettings.h"
#include "Plonko/QuivoConstant.h"
#include "Plonko/Screens/Screen_Game.h"
#include "Plonko/Screens/Screen_PauseGameOver.h"
#include "Plonko/Screens/TutorialHelper.h"
#include "Plonko/World/CameraReplay.h"
#include "Plonko/World/Car.h"
#include "Plonko/World/GameSoftBody.h"

namespace Plonko {

using Orvane::Vector2;

namespace {

// Emptied, error state cleared, both positions at the start.
void rewindStream(std::stringstream& stream)
{
    stream.str(std::string());
    stream.clear();
    stream.seekp(0);
    stream.seekg(0);
}

void saveHistory(const Orvane::RingBuffer<Vector2>& history, Orvane::BinaryWriter& writer)
{
    const int count = history.getCount();
    writer.Write(static_cast<std::uint32_t>(count));
    for (int i = 0; i < count; ++i) {
        const Vector2 v = history.goBack(count - 1 - i);
        writer.Write(v.X);
        writer.Write(v.Y);
    }
}

void restoreHistory(Orvane::RingBuffer<Vector2>& history, Orvane::BinaryReader& reader)
{
    std::uint32_t count = 0;
    reader.Read(count);
    if (count > static_cast<std::uint32_t>(history.getCapacity())) {
        throw std::runtime_error("snapshot holds " + std::to_string(count) + " history entries, at most " +
                                 std::to_string(history.getCapacity()) + " fit");
    }
    history.clear();
    for (std::uint32_t i = 0; i < count; ++i) {
        Vector2 v;
        reader.Read(v.X);
        reader.Read(v.Y);
        history.push(v);
    }
}

std::string restoreReplayPath()
{
    return GameSettings::UserStoreBasePath + "/" + QuivoConstant::RestoreReplayFile;
}

} // namespace

void Screen_Game::saveState(Orvane::BinaryWriter& writer)
{
    writer.Write(mCameraPos.X);
    writer.Write(mCameraPos.Y);
    writer.Write(mCameraSize.X);
    writer.Write(mCameraSize.Y);
    writer.Write(mTriggerFocus);
    writer.Write(static_cast<std::int32_t>(mTriggerFocusFrames));
    writer.Write(static_cast<std::int32_t>(mTriggerFocusDir));
    writer.Write(mTriggerFocusBlend);
    writer.Write(mPhysicsTime);
    writer.Write(static_cast<std::int32_t>(mLevelTimeMs));
    saveHistory(mCarPositionHistory, writer);
    saveHistory(mCarVelocityHistory, writer);

    for (const auto& object : mLevel->objects()) object->saveState(writer);
    // A refused level has no car; it has nothing to run either.
    if (mCars[0] != nullptr) mCars[0]->saveState(writer);

    for (int id : {W_STICKY_BUTTON, W_BALLOON_BUTTON}) {
        auto* button = dynamic_cast<Orvane::Widget_TimedButton*>(mWidgetMgr->getWidget(id));
        writer.Write(button != nullptr && button->isRunning());
        writer.Write(button != nullptr ? button->getTimeRemaining() : 0.0f);
    }

    for (bool flag : {mUsedTorque, mUsedSticky, mNoBrakesStarted, mDriveReleased, mLevelOver, mLevel->mTouchedExit,
                      mLevel->mTouchedSecretExit, mNewBestTime, mBestTimeGhostSaved}) {
        writer.Write(flag);
    }
    writer.Write(mTimeSinceFinish);
    writer.Write(mLevelEndTimer);
    writer.Write(static_cast<std::int32_t>(mLevel->mExitObjectIndex));
    writer.Write(static_cast<std::int32_t>(mEndSetup));

    const bool suspendRecord = !GameSettings::PlayingReplay && !mSnapshotInProgress;
    if (suspendRecord) {
        writer.Write(static_cast<std::int32_t>(mRewindIndex));
        for (const RewindPoint& point : mRewindPoints) {
            writer.Write(point.mTime);
            // A point taken at replay time 0 is a point too: it keeps its data.
            if (point.mTime < 0.0f) continue;
            writer.Write(point.mCarPos.X);
            writer.Write(point.mCarPos.Y);
            writer.Write(point.mCarAngle);
            writer.Write(point.mStream != nullptr ? point.mStream->str() : std::string());
        }
        writer.Write(mPauseReplayTime);
        writer.Write(mPauseSnapshot.str());
    }

    writer.Write(mTutorial != nullptr);
    if (mTutorial != nullptr) mTutorial->saveState(writer);

    if (suspendRecord) {
        Orvane::ReplayManager* replays = GameSettings::ReplayManager;
        writer.Write(replays != nullptr ? replays->getTime() : 0.0f);
        if (replays != nullptr) {
            try {
                replays->saveToFile(restoreReplayPath());
            } catch (const std::exception& e) {
                // The level still comes back; only its recording is lost.
                Orvane::Log::error(std::string("Game screen: the recording could not be kept: ") + e.what());
            }
        }
    }
}

void Screen_Game::restoreState(Orvane::BinaryReader& reader)
{
    reader.Read(mCameraPos.X);
    reader.Read(mCameraPos.Y);
    reader.Read(mCameraSize.X);
    reader.Read(mCameraSize.Y);
    if (mCameraReplay != nullptr) {
        mCameraReplay->mPosition = mCameraPos;
        mCameraReplay->setSize(mCameraSize);
    }
    std::int32_t value = 0;
    reader.Read(mTriggerFocus);
    reader.Read(value);
    mTriggerFocusFrames = value;
    reader.Read(value);
    mTriggerFocusDir = value;
    reader.Read(mTriggerFocusBlend);
    reader.Read(mPhysicsTime);
    reader.Read(value);
    mLevelTimeMs = value;
    restoreHistory(mCarPositionHistory, reader);
    restoreHistory(mCarVelocityHistory, reader);

    for (const auto& object : mLevel->objects()) {
        if (!object->restoreState(reader)) throw std::runtime_error("a level object could not be restored");
    }
    if (mCars[0] != nullptr && !mCars[0]->restoreState(reader)) {
        throw std::runtime_error("the car could not be restored");
    }

    for (int id : {W_STICKY_BUTTON, W_BALLOON_BUTTON}) {
        bool on = false;
        float remaining = 0.0f;
        reader.Read(on);
        reader.Read(remaining);
        auto* button = dynamic_cast<Orvane::Widget_TimedButton*>(mWidgetMgr->getWidget(id));
        if (button == nullptr) continue;
        button->setRunning(on);
        button->setTimeRemaining(remaining);
        button->setVisible(button->getTimeRemaining() > 0.0f);
    }

    for (bool* flag : {&mUsedTorque, &mUsedSticky, &mNoBrakesStarted, &mDriveReleased, &mLevelOver, &mLevel->mTouchedExit,
                       &mLevel->mTouchedSecretExit, &mNewBestTime}) {
        reader.Read(*flag);
    }
    bool ghostSaved = false;
    reader.Read(ghostSaved);
    mBestTimeGhostSaved = ghostSaved;
    reader.Read(mTimeSinceFinish);
    reader.Read(mLevelEndTimer);
    reader.Read(value);
    const int exit = value;
    reader.Read(value);
    mEndSetup = value;
    if (exit < -1 || exit >= static_cast<int>(mLevel->objects().size())) {
        throw std::runtime_error("snapshot names exit object " + std::to_string(exit));
    }
    mLevel->mExitObjectIndex = exit;
    if (Orvane::Widget* pause = mWidgetMgr->getWidget(W_PAUSE)) pause->setEnabled(!mLevelOver);

    const bool suspendRecord = !GameSettings::PlayingReplay && !mSnapshotInProgress;
    if (suspendRecord) {
        reader.Read(value);
        if (value < 0 || value >= kRewindSlots) throw std::runtime_error("snapshot names rewind slot " + std::to_string(value));
        mRewindIndex = value;
        for (RewindPoint& point : mRewindPoints) {
            reader.Read(point.mTime);
            if (point.mTime < 0.0f) continue;
            reader.Read(point.mCarPos.X);
            reader.Read(point.mCarPos.Y);
            reader.Read(point.mCarAngle);
            const std::string bytes = reader.ReadString();
            if (point.mStream == nullptr) point.mStream = std::make_unique<std::stringstream>();
            rewindStream(*point.mStream);
            point.mStream->write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }
        reader.Read(mPauseReplayTime);
        const std::string pause = reader.ReadString();
        rewindStream(mPauseSnapshot);
        mPauseSnapshot.write(pause.data(), static_cast<std::streamsize>(pause.size()));
    }

    bool tutorial = false;
    reader.Read(tutorial);
    if (tutorial) {
        if (mTutorial != nullptr) {
            mTutorial->restoreState(reader);
        } else {
            TutorialHelper::simulateRestoreState(reader);
        }
    }

    if (suspendRecord) {
        float time = 0.0f;
        reader.Read(time);
        if (Orvane::ReplayManager* replays = GameSettings::ReplayManager) {
            try {
                replays->overwriteWithFileData(restoreReplayPath());
            } catch (const std::exception& e) {
                // A damaged recording is dropped; the level itself comes back.
                Orvane::Log::error(std::string("Game screen: the kept recording is damaged: ") + e.what());
            }
            // Loading a recording leaves its time at its end. A time before
            // the end (a replay being scrubbed) is put back after it; at the
            // end the bodies keep the exact poses just restored, rather than
            // the recording's approximations of them.
            if (time < replays->getTime()) replays->playbackSetTime(time);
        }
    }
    // A finished level shows its happy stars again.
    if (mLevel->mExitObjectIndex != -1) _placeHappyStars();
}

bool Screen_Game::canPause() const
{
    return !mLevelOver && Orvane::ScreenManager::getPrepCount() == 0;
}

void Screen_Game::_goPause()
{
    if (Orvane::SoundManager* sounds = GameSettings::getSoundManager()) sounds->playSoundFromGroup(1, 1.0f);
    auto* overlay = new Screen_PauseGameOver();
    overlay->setupWithDefault(Screen_PauseGameOver::SD_PAUSE);
    Orvane::ScreenManager::clearPrepScreens();
    Orvane::ScreenManager::prepPushScreen(overlay);
    Orvane::ScreenManager::flushPrepScreens();
    if (GameSettings::ReplayManager != nullptr) mPauseReplayTime = GameSettings::ReplayManager->getTime();
    _saveForPause();
}

void Screen_Game::_saveForPause()
{
    rewindStream(mPauseSnapshot);
    _writeSnapshot(mPauseSnapshot);
}

void Screen_Game::_writeSnapshot(std::ostream& stream)
{
    mSnapshotInProgress = true;
    {
        Orvane::BinaryWriter writer(stream);
        saveState(writer);
    }
    mSnapshotInProgress = false;
}

void Screen_Game::_readSnapshot(std::istream& stream, const char* what)
{
    mSnapshotInProgress = true;
    stream.clear();
    stream.seekg(0);
    try {
        Orvane::BinaryReader reader(stream);
        restoreState(reader);
    } catch (const std::exception& e) {
        Orvane::Log::errorf("Game screen: %s could not be restored: %s", what, e.what());
    }
    mSnapshotInProgress = false;
}

void Screen_Game::_restoreFromPause()
{
    if (mPauseSnapshot.str().size() <= 1) return;
    _readSnapshot(mPauseSnapshot, "the paused moment");
}

bool Screen_Game::_pauseSnapshotIsCurrent()
{
    const std::string paused = mPauseSnapshot.str();
    if (paused.size() <= 1) return false;
    std::stringstream now;
    _writeSnapshot(now);
    return now.str() == paused;
}

void Screen_Game::_restoreFromRetry()
{
    _readSnapshot(mRetrySnapshot, "the level start");

    _clearRewindPoints();
    if (mReloadGhostsOnRetry) {
        _destroyGhostCars();
        for (std::size_t i = 0; i < GameSettings::GhostCarsToLoad.size(); ++i) _loadGhostCar(static_cast<int>(i));
    }
    mReloadGhostsOnRetry = false;
    // Nothing of the attempt is finished or counted any more.
    _resetOutcome();

    // What the record leaves out but the level's start needs.
    mCarTorque.fill(0.0f);
    mStuckFrames.fill(0);
    mUpsideDownTime = 0.0f;
    mFullTiltTime = 0.0f;
}

} // namespace Plonko
