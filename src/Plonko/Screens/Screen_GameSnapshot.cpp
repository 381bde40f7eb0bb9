// The game screen's snapshot record: one format for the suspend file and the
// in-memory pause, retry and rewind snapshots; pausing and resuming.
#include <cmath>
#include <sstream>
#include <stdexcept>
#include <string>

#include "Orvane/Audio/SoundManager.h"
#include "Orvane/Graphics/GUI/WidgetManager.h"
#include "Orvane/Graphics/GUI/Widget_TimedButton.h"
#include "Orvane/IO/BinaryReader.h"
#include "Orvane/IO/BinaryWriter.h"
#include "Orvane/IO/FileChecksum.h"
#include "Orvane/IO/FileHelper.h"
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
#include "Plonko/World/KeyframeSearch.h"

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

// The recording beside the suspend file: a tag, then the replay container.
// The game screen's block holds the container's size and checksum, written
// from the same bytes: the pair is used only when both agree, so a kill
// between the two writes (or damage to either) is noticed. Derived from the
// bytes, the tie keeps two runs that are the same giving the same record.
const char kRecordingTag[8] = {'P', 'L', 'K', 'R', 'E', 'C', '0', '2'};

struct RecordingTie {
    std::uint32_t size = 0;
    std::uint32_t checksum = 0;
};

std::string recordingBytes(Orvane::ReplayManager& replays)
{
    std::ostringstream container(std::ios::binary);
    Orvane::ReplayManager::saveToStreamOnlyThese(replays.getReplayObjects(), container);
    return container.str();
}

RecordingTie tieOf(const char* data, std::size_t size)
{
    return {static_cast<std::uint32_t>(size), Orvane::FileChecksum::of(data, size)};
}

void writeRecording(const std::string& bytes)
{
    // A link the player keeps here to a file of theirs is no recording of
    // ours: it is kept aside, never written through.
    const std::string tag(kRecordingTag, sizeof(kRecordingTag));
    if (!Orvane::FileHelper::keepAsideLinkToOtherFile(
            restoreReplayPath(), tag.size(), [&tag](const std::string& head) { return head == tag; },
            "kept recording")) {
        throw std::runtime_error(restoreReplayPath() + " is a link to another file");
    }
    if (!Orvane::FileHelper::replaceWholeFile(restoreReplayPath(), tag + bytes)) {
        throw std::runtime_error("cannot write " + restoreReplayPath());
    }
}

// Loads the recording tied to the block; anything else is refused with the reason.
void readRecording(Orvane::ReplayManager& replays, const RecordingTie& tie)
{
    std::string file;
    if (!Orvane::FileHelper::readWholeFile(restoreReplayPath(), file)) throw std::runtime_error("it is missing");
    if (file.size() < sizeof(kRecordingTag) || file.compare(0, sizeof(kRecordingTag), kRecordingTag, sizeof(kRecordingTag)) != 0)
        throw std::runtime_error("it is not a kept recording");
    const RecordingTie its = tieOf(file.data() + sizeof(kRecordingTag), file.size() - sizeof(kRecordingTag));
    if (its.size != tie.size || its.checksum != tie.checksum)
        throw std::runtime_error("it belongs to another suspend or is damaged");
    std::istringstream in(file.substr(sizeof(kRecordingTag)), std::ios::binary);
    replays.overwriteWithStreamData(in);
}

// A value read from a suspend file: finite and within [low, high], or the file is refused.
float checkedValue(float value, float low, float high, const char* what)
{
    if (!std::isfinite(value) || value < low || value > high) {
        throw std::runtime_error(std::string("snapshot holds ") + what + " " + std::to_string(value));
    }
    return value;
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
        const std::string recording = replays != nullptr ? recordingBytes(*replays) : std::string();
        const RecordingTie tie = tieOf(recording.data(), recording.size());
        writer.Write(tie.size);
        writer.Write(tie.checksum);
        if (replays != nullptr) {
            try {
                writeRecording(recording);
            } catch (const std::exception& e) {
                // The level still comes back; only its recording is lost.
                Orvane::Log::error(std::string("Game screen: the recording could not be kept: ") + e.what());
            }
        }
    }
}

void Screen_Game::restoreState(Orvane::BinaryReader& reader)
{
    Vector2 cameraPos;
    Vector2 cameraSize;
    reader.Read(cameraPos.X);
    reader.Read(cameraPos.Y);
    reader.Read(cameraSize.X);
    reader.Read(cameraSize.Y);
    // A view far out or huge would cost the frame a hang drawing it.
    if (!CameraReplay::isDrawableView(cameraPos, cameraSize)) throw std::runtime_error("snapshot holds no view to draw");
    mCameraPos = cameraPos;
    mCameraSize = cameraSize;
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
    checkedValue(mTriggerFocusBlend, -1.0f, 2.0f, "focus blend");
    reader.Read(mPhysicsTime);
    checkedValue(mPhysicsTime, -1.0f, kMaxKeyframeTime, "physics time");
    reader.Read(value);
    if (value < 0 || value > static_cast<std::int32_t>(kMaxKeyframeTime) * 1000) {
        throw std::runtime_error("snapshot holds level time " + std::to_string(value) + " ms");
    }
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
        checkedValue(remaining, -kMaxKeyframeTime, kMaxKeyframeTime, "button time");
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
    checkedValue(mTimeSinceFinish, -kMaxKeyframeTime, kMaxKeyframeTime, "time since the finish");
    reader.Read(mLevelEndTimer);
    checkedValue(mLevelEndTimer, -kMaxKeyframeTime, kMaxKeyframeTime, "finish timer");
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
            checkedValue(point.mTime, -kMaxKeyframeTime, kMaxKeyframeTime, "rewind time");
            if (point.mTime < 0.0f) continue;
            reader.Read(point.mCarPos.X);
            reader.Read(point.mCarPos.Y);
            reader.Read(point.mCarAngle);
            if (!CameraReplay::isDrawableView(point.mCarPos, Vector2(1.0f, 1.0f)) || !std::isfinite(point.mCarAngle)) {
                throw std::runtime_error("snapshot holds a rewind point far out");
            }
            const std::string bytes = reader.ReadString();
            if (point.mStream == nullptr) point.mStream = std::make_unique<Orvane::MemoryStream>();
            point.mStream->reset();
            point.mStream->write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }
        reader.Read(mPauseReplayTime);
        checkedValue(mPauseReplayTime, -kMaxKeyframeTime, kMaxKeyframeTime, "pause time");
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
        checkedValue(time, 0.0f, kMaxKeyframeTime, "replay time");
        RecordingTie tie;
        reader.Read(tie.size);
        reader.Read(tie.checksum);
        if (Orvane::ReplayManager* replays = GameSettings::ReplayManager) {
            try {
                readRecording(*replays, tie);
            } catch (const std::exception& e) {
                // The recording is dropped; the level itself comes back.
                Orvane::Log::error(std::string("Game screen: the kept recording is not used: ") + e.what());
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

void Screen_Game::goPause()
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

bool Screen_Game::_readSnapshot(std::istream& stream, const char* what)
{
    // The level's parts are restored one after the other: the moment before
    // is kept, so that a part that cannot be read takes the others back.
    std::stringstream before;
    _writeSnapshot(before);
    mSnapshotInProgress = true;
    stream.clear();
    stream.seekg(0);
    bool restored = true;
    try {
        Orvane::BinaryReader reader(stream);
        restoreState(reader);
    } catch (const std::exception& e) {
        Orvane::Log::errorf("Game screen: %s could not be restored: %s; the level stays as it was", what, e.what());
        restored = false;
        try {
            Orvane::BinaryReader reader(before);
            restoreState(reader);
        } catch (const std::exception& again) {
            Orvane::Log::errorf("Game screen: the level could not be put back as it was: %s", again.what());
        }
    }
    mSnapshotInProgress = false;
    return restored;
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
