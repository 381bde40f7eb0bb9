#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Orvane/Graphics/Color.h"
#include "Orvane/Math/Vector2.h"
#include "Plonko/FriendGhostEntry.h"
#include "Plonko/GhostCarDescription.h"
#include "Plonko/MaterialInfo.h"
#include "Plonko/QuivoConstant.h"

struct sqlite3;

namespace Orvane {
class ReplayManager;
}

namespace Plonko {

// The game's global state: static members only, never instantiated. What the
// player has selected, the options and records kept in the settings file, the
// flags one screen leaves for the next, the two file roots, the progress
// database and the replay recorder, with a few helpers used across the game.
// Main thread only; nothing is locked.
class GameSettings {
public:
    GameSettings() = delete;

    // One ghost waiting for upload (the queue's key is the level).
    class GhostQueueEntry {
    public:
        std::string mLevelFile;
        std::string mCarFile;
        std::string mLevelHash;
        std::string mCarHash;
        std::int32_t mBestTime = 0; // ms, the level's best time when queued
    };

    // --- Selection and hand-over between screens -------------------------

    // File name of the level played or viewed: the key of its LevelInfo row.
    static std::string SelectedLevel;
    static std::string SelectedLevelName;
    static std::string SelectedCar;         // car file; "8.car"
    static MaterialInfo SelectedMaterial;   // "car_classic.jpg", built in, not editable
    static std::string SelectedReplay;
    static std::int32_t SelectedBrush;      // paint brush index
    static Orvane::Color SelectedBrushColor; // from (1.0, 0.27, 0.0, 1.0)
    // Where the running level was started: 0 main menu, 1 level list, 2 replay
    // list. Leaving the level goes back to the level list for 1, else the main menu.
    static std::int32_t LaunchedGameplayFromScreen;
    // Index into QuivoConstant::UILayoutFiles.
    static std::int32_t CurrentGameMode;
    static bool PlayingReplay;
    // The replay list plays every replay of a level at once.
    static bool PlayingAll;
    // True when a level starts for play, false for a replay from the replay list.
    static bool FreshLevelLoad;
    // The running level does not count for records.
    static bool IgnoreScoring;
    static bool IsRacingFriendGhost;
    // The ghosts the next game screen loads and races.
    static std::vector<GhostCarDescription> GhostCarsToLoad;
    // The recorder the replay objects register with; made before main, never freed.
    static Orvane::ReplayManager* ReplayManager;

    // --- Options and records (most kept in the settings file) ------------

    static float AccelerometerSensitivity; // factor on tilt steering; 1.5
    static bool ShareMyGhosts;             // queue new best-time ghosts for upload; true
    static bool DownloadFriendGhosts;      // false
    // Records copied through the settings file as their raw 4 bytes.
    static std::int32_t LongestWheelie;
    static std::int32_t LongestFreeFall;
    static std::int32_t LevelsFinishedBig;
    static std::int32_t LevelsFinishedUpsideDown;
    static std::int32_t LaunchCount;
    static std::int32_t SignificantEventsCount; // levels completed
    static bool ShouldPromptForRating;          // true
    // Per customizable sound name: play the player's recording.
    static std::map<std::string, bool> mCustomSoundSettings;
    static std::vector<GhostQueueEntry> QueuedGhostUploads; // oldest first
    static bool GhostUploadInProgress;
    // Level file name -> the friend's ghost raced there.
    static std::map<std::string, FriendGhostEntry> FriendGhostList;

    // --- Platform and start-up values -------------------------------------

    static std::string UserName; // "QuivoFan" until the backend names the player
    // The read-only content folder (the bundle's folder + "/Content") and the
    // writable user folder; absolute, UTF-8, set once at start-up.
    static std::string ContentBasePath;
    static std::string UserStoreBasePath;
    // Landscape orientation, 2 or 3; tilt readers flip the sign for 2.
    static std::int32_t CurrentDeviceOrientation;
    // Outline width in pixels: 3 x the design-to-screen factor, set at start-up.
    static float LineWidth;
    static Orvane::Vector2 BlockMenuCameraPos;    // (0, 0)
    static Orvane::Vector2 BlockMenuCameraSize;   // (1, 1)
    static Orvane::Vector2 BlockMenuRootPosition; // (0, 0)
    static Orvane::Color BlockMenuRootColor;      // white
    // The open progress database, or null.
    static sqlite3* Database;

    // --- Helpers -----------------------------------------------------------

    // "m:ss.mmm", or "m:ss" with the flag; counts whole milliseconds.
    static std::string timeToString(int ms, bool withoutThousandths);
    // One of 100 evenly spaced values from center - range to center + 0.98 x range (rand()).
    static float randomRange(float center, float range);
    // 1 up to nearDistance, 0 beyond farDistance, linear in between.
    static float calculateSoundVolumeFactor(Orvane::Vector2 listener, Orvane::Vector2 source, float nearDistance,
                                            float farDistance);
    // 3, 2, 1 or 0 stars for a time at most the three-, two- or one-star time (ms).
    static int getStarsForTimeAndStars(int time, int oneStarTime, int twoStarTime, int threeStarTime);

    // --- Progress database --------------------------------------------------

    // SQLite open flags (1 read-only, 2 read-write, with SQLITE_OPEN_CREATE
    // when the file may be made). False, with "Can't open database: %s\n" on
    // the error stream, when it does not open.
    static bool openDatabase(std::string path, unsigned int flags);
    static void closeDatabase();
    // DatabaseInfo's Version; -1 when it cannot be read.
    static int getDatabaseVersion();
    // Runs an SQL script file as one transaction: all of it or none of it.
    // The script must not begin or end transactions itself. False (printing
    // "error! %s\n") when it could not be read or a statement failed.
    static bool runSQL(const std::string& path);
    // Rows the statement yields; 0 when it does not prepare. Values are bound
    // to its "?" placeholders in order.
    static int getRowCountForQuery(const std::string& sql, const std::vector<std::string>& values = {});
    // A row callback that does nothing.
    static int outputQueryResults(int columnCount, char** values, char** columnNames);

    // Brings the user's progress database ("Zq3.db" in the user store) up to
    // the seed's version ("/Data/Zq3.db" under the content folder) and opens it
    // read-write. A missing copy is made from the seed; a copy of a lower
    // version runs "/UpdateScripts/db_update_<v>_<v+1>.sql" in order, each in
    // one transaction, stopping at the first failure; a copy that cannot be
    // read or upgraded is moved aside (renamed, never deleted) and replaced by
    // the seed. False when no usable database is open at the end.
    static bool prepareProgressDatabase();

    // --- Level records --------------------------------------------------------

    // One LevelInfo column of a level's row; 0, 0 or "" when there is none.
    static int getLevelFieldInt(std::string level, QuivoConstant::LevelInfoField field);
    static float getLevelFieldFloat(std::string level, QuivoConstant::LevelInfoField field);
    static std::string getLevelFieldString(std::string level, QuivoConstant::LevelInfoField field);
    // True when the update ran (also when no row matched).
    static bool setLevelFieldInt(std::string level, QuivoConstant::LevelInfoField field, int value);
    static bool setLevelFieldFloat(std::string level, QuivoConstant::LevelInfoField field, float value);
    // Adds one and returns the value read back: 0 for a level without a row.
    static int incLevelFieldInt(std::string level, QuivoConstant::LevelInfoField field);
    // Writes the value when the stored one is greater or 0 (no best time yet).
    static bool updateLevelFieldWithLowerNumber(std::string level, QuivoConstant::LevelInfoField field, float value);
    // Outputs keep their values when the level has no row.
    static void getStarTimesForLevel(std::string level, int& oneStar, int& twoStar, int& threeStar);
    // Outputs -1 when the level has no row.
    static void getLevelProgressStats(std::string level, int& timesPlayed, int& timesFinished,
                                      int& timesSecretFound, int& bestTime);
    // The text of the level's Name key; the file name itself without a row.
    static std::string getLevelName(std::string level);
    // Stars of every finished level with a best time.
    static int getTotalStarCount();
    // Over the LevelInfo rows matching `where` (all rows when empty): returns
    // the row count; finished = rows finished at least once, stars = stars of
    // rows with a best time, secrets = rows whose secret was found. The clause
    // is SQL text made of column names and fixed pieces; values go in `values`,
    // bound in order to its "?" placeholders.
    static int getRowCountAndCompletionDataForLevelInfoWhereQuery(std::string where, int& finished, int& stars,
                                                                  int& secrets);
    static int getRowCountAndCompletionDataForLevelInfoWhereQuery(std::string where,
                                                                  const std::vector<std::string>& values,
                                                                  int& finished, int& stars, int& secrets);
    // Locked unless the pack's row has Unlocked set and its StarsRequired are
    // at most the total stars (also output).
    static bool getLockedStatusForLevelPack(std::string pack, int& starsRequired, int& totalStars);
    static bool unlockLevelPack(std::string pack);
    static bool levelFileHasSavedReplays(const std::string& level);
    // The level's reference ghost: "/ReferenceGhosts/<level>.carreplay" under
    // the content folder, else under the user store. The path is the last one
    // tried; true when that file exists.
    static bool getHelperGhostFilenameForLevel(const std::string& level, std::string& path);
};

} // namespace Plonko
