// The game screen's rewind ring: a snapshot of the level about every second
// of driving, the last 20 kept, and going back to one of them.
#include "Orvane/IO/Log.h"
#include "Orvane/Replay/ReplayManager.h"
#include "Plonko/Achievements/AchievementManager.h"
#include "Plonko/GameSettings.h"
#include "Plonko/QuivoConstant.h"
#include "Plonko/Screens/Screen_Game.h"
#include "Plonko/World/Car.h"
#include "Plonko/World/CarChassis.h"
#include "Plonko/World/GhostCar.h"

namespace Plonko {

namespace {

constexpr float kCaptureDistance = 3.0f;
constexpr int kFirstRewindAchievement = 23;

} // namespace

void Screen_Game::_initRewindPoints(std::size_t snapshotBytes)
{
    // A snapshot later in the run is the one at the start with fuller
    // histories and a car that may have changed shape: twice the size and
    // some room over is plenty; more grows the slot (logged).
    const std::size_t capacity = 2 * snapshotBytes + 4096;
    for (RewindPoint& point : mRewindPoints) {
        if (point.mStream == nullptr) point.mStream = std::make_unique<Orvane::MemoryStream>();
        point.mStream->reserve(capacity);
    }
    _clearRewindPoints();
    mRewindTimer = 1.0f;
}

void Screen_Game::_clearRewindPoints()
{
    for (RewindPoint& point : mRewindPoints) {
        if (point.mStream != nullptr) point.mStream->reset();
        point.mTime = -1.0f;
    }
    mRewindIndex = 0;
}

std::vector<float> Screen_Game::getRewindPointTimeList() const
{
    std::vector<float> times;
    int slot = mRewindIndex > 0 ? mRewindIndex - 1 : kRewindSlots - 1;
    for (int visited = 0; visited < kRewindSlots; ++visited) {
        const RewindPoint& point = mRewindPoints[static_cast<std::size_t>(slot)];
        if (point.mTime < 0.0f) break;
        times.push_back(point.mTime);
        slot = slot > 0 ? slot - 1 : kRewindSlots - 1;
    }
    return times;
}

void Screen_Game::_captureRewindPoint(float dt)
{
    mRewindTimer -= dt;
    if (mRewindTimer > 0.0f) return;
    Car* car = mCars[0];
    if (car == nullptr) return;
    const Orvane::Vector2 carPos = car->mChassis->mDerivedPosition;
    const int prev = mRewindIndex > 0 ? mRewindIndex - 1 : kRewindSlots - 1;
    const RewindPoint& last = mRewindPoints[static_cast<std::size_t>(prev)];
    // A car standing at its last point keeps trying every frame until it moves.
    if (last.mTime >= 0.0f && (last.mCarPos - carPos).length() <= kCaptureDistance) return;

    RewindPoint& point = mRewindPoints[static_cast<std::size_t>(mRewindIndex)];
    if (point.mStream == nullptr) point.mStream = std::make_unique<Orvane::MemoryStream>();
    // Emptied first, so the slot holds exactly this snapshot and no tail of an
    // older one; its buffer stays.
    point.mStream->reset();
    _writeSnapshot(*point.mStream);
    point.mCarPos = carPos;
    point.mCarAngle = car->mChassis->mDerivedAngle;
    point.mTime = GameSettings::ReplayManager != nullptr ? GameSettings::ReplayManager->getTime() : 0.0f;
    mRewindIndex = (mRewindIndex + 1) % kRewindSlots;
    mRewindTimer = 1.0f;
}

void Screen_Game::goRewindPoint(float time)
{
    int found = -1;
    for (int i = 0; i < kRewindSlots; ++i) {
        if (mRewindPoints[static_cast<std::size_t>(i)].mTime == time) {
            found = i;
            break;
        }
    }
    if (found < 0) {
        Orvane::Log::errorf("ERROR! rewind point for {%f} not found...\n", static_cast<double>(time));
        return;
    }
    RewindPoint& point = mRewindPoints[static_cast<std::size_t>(found)];
    if (point.mStream == nullptr) {
        Orvane::Log::errorf("ERROR! rewind point stream is NULL! at [%d]\n", found);
        return;
    }

    // A point that cannot be restored changes nothing, the recording included.
    if (!_readSnapshot(*point.mStream, "the rewind point")) return;
    // The recording is cut and set to the point: playing it back poses the
    // bodies from its keyframes, which the exact snapshot then replaces again.
    if (Orvane::ReplayManager* replays = GameSettings::ReplayManager) {
        replays->clearAllKeyframesAfter(point.mTime);
        replays->playbackSetTime(point.mTime);
        replays->mMode = Orvane::ReplayManager::MODE_RECORD;
        _readSnapshot(*point.mStream, "the rewind point");
    }

    _clearRewindPoints();
    if (auto* achievements = Orvane::AchievementManager::getInstancePtr()) {
        achievements->reportAchievement(QuivoConstant::AchievementIdentifiers[kFirstRewindAchievement], 100.0f);
    }
}

void Screen_Game::setReplayTime(float time)
{
    for (GhostCar* ghost : mGhostCars) {
        if (ghost->mReplayManager != nullptr) ghost->mReplayManager->playbackSetTime(time);
    }
}

} // namespace Plonko
