/*
 * Holds the game's run-wide state in static members, with small helpers for time text, random
 * values, sound volume and star ratings. The members first get plain initial values;
 * resetToDefaults then fills in the starting ones while statics are still being initialised, and
 * can be called again later to return to them. Save failures take a separate path: saveFailed
 * turns an error number into a reason, and _tellSaveFailure passes it to the registered notice
 * once per file and reason.
 */
#include "Plonko/GameSettings.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "Orvane/IO/FileHelper.h"
#include "Orvane/IO/Log.h"
#include "Orvane/Replay/ReplayManager.h"

namespace Plonko {

// The state a run starts with; resetToDefaults gives it back. Paths, the
// open database, the replay manager, the sound manager and the clock are the
// run's own, as is the outline width, and are left to whoever set them.
std::string GameSettings::SelectedLevel;
std::string GameSettings::SelectedLevelName;
std::string GameSettings::SelectedCar;
MaterialInfo GameSettings::SelectedMaterial("car_classic.jpg", true, false);
std::string GameSettings::SelectedReplay;
std::int32_t GameSettings::SelectedBrush = 0;
Orvane::Color GameSettings::SelectedBrushColor;
std::int32_t GameSettings::LaunchedGameplayFromScreen = 0;
std::int32_t GameSettings::CurrentGameMode = 0;
bool GameSettings::PlayingReplay = false;
bool GameSettings::PlayingAll = false;
bool GameSettings::FreshLevelLoad = false;
bool GameSettings::IgnoreScoring = false;
bool GameSettings::IsRacingFriendGhost = false;
std::vector<GhostCarDescription> GameSettings::GhostCarsToLoad;
Orvane::ReplayManager* GameSettings::ReplayManager = new Orvane::ReplayManager();

// The values from here on last only until resetToDefaults runs at startup: this 0 becomes 1.5, for
// instance, and ShareMyGhosts turns true. A changed default therefore belongs in that function.
float GameSettings::AccelerometerSensitivity = 0.0f;
bool GameSettings::ShareMyGhosts = false;
bool GameSettings::DownloadFriendGhosts = false;
std::int32_t GameSettings::LongestWheelie = 0;
std::int32_t GameSettings::LongestFreeFall = 0;
std::int32_t GameSettings::LevelsFinishedBig = 0;
std::int32_t GameSettings::LevelsFinishedUpsideDown = 0;
std::int32_t GameSettings::LaunchCount = 0;
std::int32_t GameSettings::SignificantEventsCount = 0;
bool GameSettings::ShouldPromptForRating = false;
std::map<std::string, bool> GameSettings::mCustomSoundSettings;
std::vector<GameSettings::GhostQueueEntry> GameSettings::QueuedGhostUploads;
bool GameSettings::GhostUploadInProgress = false;
std::map<std::string, FriendGhostEntry> GameSettings::FriendGhostList;

std::string GameSettings::UserName;
std::string GameSettings::ContentBasePath;
std::string GameSettings::UserStoreBasePath;
std::int32_t GameSettings::CurrentDeviceOrientation = 0;
float GameSettings::LineWidth = 0.0f;
Orvane::Vector2 GameSettings::BlockMenuCameraPos;
Orvane::Vector2 GameSettings::BlockMenuCameraSize;
Orvane::Vector2 GameSettings::BlockMenuRootPosition;
Orvane::Color GameSettings::BlockMenuRootColor;
sqlite3* GameSettings::Database = nullptr;
std::string GameSettings::sSettingsKnownAt;

// The first call comes during static initialisation, so this may touch only members defined above
// sStartedFromDefaults. Those defined further down, such as sSaveFailuresTold, may not be
// constructed yet.
void GameSettings::resetToDefaults()
{
    SelectedLevel.clear();
    SelectedLevelName.clear();
    SelectedCar = "8.car";
    SelectedMaterial = MaterialInfo("car_classic.jpg", true, false);
    SelectedReplay.clear();
    SelectedBrush = 0;
    SelectedBrushColor = Orvane::Color(1.0f, 0.27f, 0.0f, 1.0f);
    LaunchedGameplayFromScreen = 0;
    CurrentGameMode = 0;
    PlayingReplay = false;
    PlayingAll = false;
    FreshLevelLoad = false;
    IgnoreScoring = false;
    IsRacingFriendGhost = false;
    GhostCarsToLoad.clear();

    AccelerometerSensitivity = 1.5f;
    ShareMyGhosts = true;
    DownloadFriendGhosts = false;
    LongestWheelie = 0;
    LongestFreeFall = 0;
    LevelsFinishedBig = 0;
    LevelsFinishedUpsideDown = 0;
    LaunchCount = 0;
    SignificantEventsCount = 0;
    ShouldPromptForRating = true;
    mCustomSoundSettings.clear();
    QueuedGhostUploads.clear();
    GhostUploadInProgress = false;
    FriendGhostList.clear();

    UserName = "QuivoFan";
    CurrentDeviceOrientation = 2;
    BlockMenuCameraPos = Orvane::Vector2(0.0f, 0.0f);
    BlockMenuCameraSize = Orvane::Vector2(1.0f, 1.0f);
    BlockMenuRootPosition = Orvane::Vector2(0.0f, 0.0f);
    BlockMenuRootColor = Orvane::Color(255, 255, 255, 255);
    // These values are no file's any more.
    sSettingsKnownAt.clear();
}

namespace {
// After every definition above in this file, so the run starts from the defaults.
[[maybe_unused]] const bool sStartedFromDefaults = (GameSettings::resetToDefaults(), true);
} // namespace

// 61234 ms gives 1:01.234, or 1:01 without thousandths, which are cut off and not rounded. Minutes
// are not carried into hours, so 3600000 ms reads 60:00.000.
std::string GameSettings::timeToString(int ms, bool withoutThousandths)
{
    // Whole-number arithmetic: a float split would show 1234 ms as 0:01.233.
    const int minutes = ms / 60000;
    const int seconds = (ms / 1000) % 60;
    const int thousandths = ms % 1000;
    char text[48];
    if (withoutThousandths) {
        std::snprintf(text, sizeof(text), "%d:%.2d", minutes, seconds);
    } else {
        std::snprintf(text, sizeof(text), "%d:%.2d.%.3d", minutes, seconds, thousandths);
    }
    return text;
}

// Picks one of 100 evenly spaced values, from center - range up to just short of center + range.
// With center 10 and range 2, a draw of 0 gives 8, 50 gives 10 and 99 gives 11.96.
float GameSettings::randomRange(float center, float range)
{
    const float u = static_cast<float>(std::rand() % 100) / 100.0f;
    return center + (u - 0.5f) * 2.0f * range;
}

// Full volume up to nearDistance, silence from farDistance on, and a straight fall between them.
// With distances 10 and 30, a source 15 away gives (30 - 15) / 20 = 0.75.
float GameSettings::calculateSoundVolumeFactor(Orvane::Vector2 listener, Orvane::Vector2 source, float nearDistance,
                                               float farDistance)
{
    const float d = (listener - source).length();
    if (d > farDistance) return 0.0f;
    if (d < nearDistance) return 1.0f;
    return (farDistance - d) / (farDistance - nearDistance);
}

// Limits are inclusive and the strictest is tested first, so they must not decrease from three
// stars to one. With limits of 30000, 20000 and 10000, a time of 20000 earns two stars, 20001 one
// and 30001 none.
int GameSettings::getStarsForTimeAndStars(int time, int oneStarTime, int twoStarTime, int threeStarTime)
{
    if (time <= threeStarTime) return 3;
    if (time <= twoStarTime) return 2;
    if (time <= oneStarTime) return 1;
    return 0;
}

// An empty result means the move failed, which is already logged here.
std::string GameSettings::_moveAside(const std::string& path)
{
    std::string backup = Orvane::FileHelper::moveAside(path);
    if (backup.empty()) Orvane::Log::errorf("could not move {%s} aside", path.c_str());
    return backup;
}

std::function<void(GameSettings::SavedFile, GameSettings::SaveFailure)> GameSettings::sSaveFailedNotice;
std::vector<std::pair<GameSettings::SavedFile, GameSettings::SaveFailure>> GameSettings::sSaveFailuresTold;

// Takes an errno value. A full disk and an exhausted quota both count as DiskFull, and any other
// value becomes CannotWrite; Held never comes from here.
void GameSettings::saveFailed(SavedFile file, int error)
{
    _tellSaveFailure(file, error == ENOSPC || error == EDQUOT ? SaveFailure::DiskFull : SaveFailure::CannotWrite);
}

void GameSettings::_tellSaveFailure(SavedFile file, SaveFailure why)
{
    if (!sSaveFailedNotice) return;
    const std::pair<SavedFile, SaveFailure> failure(file, why);
    // A repeat of the same file and reason stays silent, while the same file failing for another
    // reason is still told.
    if (std::find(sSaveFailuresTold.begin(), sSaveFailuresTold.end(), failure) != sSaveFailuresTold.end()) return;
    // Recorded before the call, so the same failure raised again from inside the notice does not
    // call it a second time.
    sSaveFailuresTold.push_back(failure);
    sSaveFailedNotice(file, why);
}

void GameSettings::setSaveFailedNotice(std::function<void(SavedFile, SaveFailure)> notice)
{
    sSaveFailedNotice = std::move(notice);
    // A new notice starts with nothing told, so toldUnsavedAtStart has to come after this call or
    // its entries are lost.
    sSaveFailuresTold.clear();
}

// Marks every reason listed here as already told for the file, without calling the notice, so
// later failures to save it stay silent. A reason missing from the list would still be reported.
void GameSettings::toldUnsavedAtStart(SavedFile file)
{
    for (const SaveFailure why : {SaveFailure::CannotWrite, SaveFailure::DiskFull, SaveFailure::Held}) {
        if (std::find(sSaveFailuresTold.begin(), sSaveFailuresTold.end(), std::make_pair(file, why)) ==
            sSaveFailuresTold.end())
            sSaveFailuresTold.emplace_back(file, why);
    }
}

} // namespace Plonko
