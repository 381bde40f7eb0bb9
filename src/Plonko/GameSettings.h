#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Orvane/Graphics/Color.h"
#include "Orvane/Math/Vector2.h"
#include "Plonko/FriendGhostEntry.h"
#include "Plonko/GhostCarDescription.h"
#include "Plonko/MaterialInfo.h"
#include "Plonko/QuivoConstant.h"

struct sqlite3;

namespace Orvane {
class BinaryReader;
class GameScreen;
class ReplayManager;
class SoundManager;
class ZipArchiveReader;
} // namespace Orvane

namespace Platform {
struct AudioLimits;
} // namespace Platform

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
    // Every selection, saved setting and counter back to the value a run
    // starts with. Paths, the open database, the replay, sound and clock
    // hooks and the outline width are kept.
    static void resetToDefaults();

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
    // when the file may be made). False, with "Can't open database: <why>"
    // logged as an error, when it does not open.
    static bool openDatabase(std::string path, unsigned int flags);
    static void closeDatabase();
    // DatabaseInfo's Version; -1 when it cannot be read.
    static int getDatabaseVersion();
    // Runs an SQL script file as one transaction: all of it or none of it.
    // The script must not begin or end transactions itself. False (logging
    // "error! <why>") when it could not be read or a statement failed.
    static bool runSQL(const std::string& path);
    // Rows the statement yields; 0 when it does not prepare. Values are bound
    // to its "?" placeholders in order.
    static int getRowCountForQuery(const std::string& sql, const std::vector<std::string>& values = {});
    // A row callback that does nothing.
    static int outputQueryResults(int columnCount, char** values, char** columnNames);

    // Whether the open progress database takes a write. SQLite opens a file
    // it may only read (its mode, a read-only file system) read-only without
    // a word, and one whose folder cannot take its journal opens but refuses
    // every write: a write is tried and rolled back, so the file stays as it
    // was. False too when another program holds the database past the wait
    // (databaseHeld()): it is then opened again to be read only for the run,
    // untouched. The start that finds it false tells the player; the writes
    // of the run it refuses are not told again (progressNotSaved).
    static bool databaseCanBeWritten();
    // Whether the last prepareProgressDatabase or databaseCanBeWritten found
    // the progress database held by another program (a database browser's
    // or a backup tool's write, another copy of the game) past the wait.
    static bool databaseHeld();
    // Why the last prepareProgressDatabase could not open the player's copy
    // at all (the system's words: a path too long for it, a file the player
    // may not read); "" when it opened, or failed for another reason. Such a
    // copy is no damaged one: it is left as it is, for a start that can open it.
    static const std::string& databaseUnopenedReason();
    // Where the player's copy kept as a link leads, with the system's words
    // for why, when the last prepareProgressDatabase could not reach it (a
    // disk not mounted yet, a sync folder offline: FileHelper::linkOutOfReach);
    // "" otherwise. Such a link is left as it is, for a start that reaches it.
    static const std::string& databaseOutOfReach();
    // Where the player's copy really lies (through the links to it and in the
    // folders above it) when the last prepareProgressDatabase found it too
    // deep for the files the game keeps beside it (held to the user folder's
    // rule: every path within the system's limit); "" otherwise, or when that
    // path is itself too long to be had. databaseUnopenedReason() says so.
    static const std::string& databaseRealPathTooDeep();
    // Brings the user's progress database ("Zq3.db" in the user store) up to
    // the seed's version ("/Data/Zq3.db" under the content folder) and opens it
    // read-write. Every connection on it waits a few seconds for a database
    // another program holds before a statement fails, once for one lock; a
    // write refused after the start is told through progressNotSaved. A
    // missing copy is made from the seed; a copy of a lower version runs
    // "/UpdateScripts/db_update_<v>_<v+1>.sql" in order, each in one
    // transaction, stopping at the first failure; a copy that cannot be read,
    // fails SQLite's quick check or cannot be upgraded is made anew from the
    // seed, and kept aside (under a second name beside the file a link the
    // player keeps leads to, never deleted). Every row of the kept copy
    // that still reads, of every table, is carried into the new one,
    // column by column where the names agree: the progress (level records,
    // unlocked packs, achievements) onto the seed's row of the same key, and
    // each row the seed lacks (a pack's levels, cars, menu blocks and
    // brushes, saved replays, skins) whole; a damaged page costs only the
    // rows on it. What could not be read or carried is logged and listed
    // (databaseRowsLost()). The new one is made beside the copy under a name
    // of the game's own and takes its place in one rename once it is whole
    // on the disk: a start cut short at any moment leaves the copy where it
    // was, for the next start to make anew again, or the whole new one, and
    // what the start tells of it (databaseKeptAs() and the rest) for the
    // next start until databaseKeptAsideTold(). A copy another program holds
    // past the wait (databaseHeld()), one SQLite cannot open at all
    // (databaseUnopenedReason(): a file beside it the game may not read, or
    // one that lies too deep for the files kept beside it,
    // databaseRealPathTooDeep(), too), or one kept as a link the system
    // cannot reach now (databaseOutOfReach()), is never taken for a damaged
    // one nor made anew: it is left as it is, none is opened and the
    // result is false. Before a copy is made anew, the saved replays' marks
    // of saves and deletes under way are cleared
    // (SavedReplayFiles::forgetChanges): the rows they wait on went with the
    // old copy. Then the saved replays are tidied (SavedReplayFiles::tidy):
    // what a save or delete cut short left goes unless a kept copy lists it, a
    // replay without its row is listed again or kept aside, and a row whose
    // files are away keeps its name for them. False when no usable database
    // is open at the end.
    static bool prepareProgressDatabase();
    // Where the last prepareProgressDatabase kept the player's copy it made
    // anew (a damaged copy, one that could not be upgraded), or where the
    // start before it did, cut short before it told the player; "" when
    // none was. The start tells the player.
    static const std::string& databaseKeptAs();
    // The start told the player of the copy kept aside: a later start does
    // not tell of it again.
    static void databaseKeptAsideTold();
    // What of that copy did not come along into the new one: each table
    // some rows of which (or all, or what they held in a column the new
    // one has no place for) could not be read or carried, in the order
    // found. Empty when every row came.
    struct LostRows {
        std::string table;
        bool all = false; // none of its rows came
    };
    static const std::vector<LostRows>& databaseRowsLost();
    // Whether nothing of that copy could be read (it is no database at all)
    // or carried.
    static bool databaseNothingCarried();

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
    // Writes the value when the stored one is greater or 0 (no best time yet);
    // true when it changed the level's row. A level without a row (How to
    // Play, a hidden level) has no best time: false, nothing written.
    static bool updateLevelFieldWithLowerNumber(std::string level, QuivoConstant::LevelInfoField field, float value);
    // Outputs keep their values when the level has no row.
    static void getStarTimesForLevel(std::string level, int& oneStar, int& twoStar, int& threeStar);
    // Outputs -1 when the level has no row.
    static void getLevelProgressStats(std::string level, int& timesPlayed, int& timesFinished,
                                      int& timesSecretFound, int& bestTime);
    // The text of the level's Name key. A level without a row is named all
    // the same, never by its file: How to Play by its own name, any other
    // (one of the main menu's hidden levels) as a secret level.
    static std::string getLevelName(std::string level);
    // True when the level table, read, has no row for the level (How to Play,
    // the main menu's hidden levels): the game keeps no times of it. False
    // when it has one or cannot be read.
    static bool keepsNoRecordOf(const std::string& level);
    // Whether the level is the one How to Play plays, the tutorial.
    static bool isHowToPlayLevel(const std::string& level);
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
    // Whether a saved replay of the level can be watched: listed, and its
    // files there (SavedReplayFiles::isPresent).
    static bool levelFileHasSavedReplays(const std::string& level);
    // The level's reference ghost: "/ReferenceGhosts/<level>.carreplay" under
    // the content folder, else under the user store. The path is the last one
    // tried; true when that file exists.
    static bool getHelperGhostFilenameForLevel(const std::string& level, std::string& path);

    // --- Settings file ----------------------------------------------------------

    // Written version of "settings.bin"; versions 1 and 2 are read.
    static constexpr std::uint8_t SettingsFileVersion = 2;
    // The largest settings file read (friend lists and queues are far smaller).
    static constexpr std::size_t MaxSettingsFileSize = 4u * 1024u * 1024u;

    // Writes "settings.bin" (version 2) in the user store and "ango.bin" with
    // the keyed digest of its bytes (HashWrapper::hashWithInstallationKey).
    // Both are written whole to temporary files before either replaces the
    // old one; a save stopped between the two renames is finished by the next
    // load. False, with a logged line, when the pair was not written; the old
    // pair then stays, and saveFailed hears of it. While a load runs, a save
    // is put off until its end. Before this run has read the file (or found
    // none), and while the set is left as it is (settingsLeftAsTheyAre), the
    // file stands as the player left it: a save then writes nothing and
    // counts as done.
    static bool saveSettings();
    // Reads "settings.bin" into the statics. A version-2 file is read only when
    // "ango.bin" holds the digest of its bytes; otherwise nothing is read and
    // LaunchCount becomes 2. A version-1 file needs no digest; its queued
    // levels are queued again and the settings saved once the load is over.
    // A damaged file stops the load; the fields read before the damage stay.
    // A file that does not load (damaged, other version, digest missing or
    // different) is moved aside with its digest file (_moveAside), never
    // overwritten by the next save; through a link of the player's to a file
    // of the game's, that file is moved aside beside itself and the link
    // stays (the next save writes through it). While the set is left as it
    // is (settingsLeftAsTheyAre), nothing is read or moved and LaunchCount
    // becomes 2.
    static void loadSettings();
    // Where the last loadSettings kept the settings file that did not load;
    // "" when none was. The start tells the player.
    static const std::string& settingsKeptAs();
    // A file of the settings' set that this run leaves as it is: what the
    // start tells of it, "<name>, a link to <where> (<why>)" or "<name>
    // (<why>)", whether it is a link out of reach (else a file this user may
    // not read or write), and the errno of why.
    struct SettingsFileLeft {
        std::string told;
        bool outOfReach = false;
        int error = 0; // the system's errno for why
    };
    // The settings file, its digest and the key that signs them ("digest.key")
    // are one set: when any of them is left as it is, the whole set is
    // (nothing of it read, saved, kept aside or made this run):
    // - a link out of reach now (FileHelper::linkOutOfReach);
    // - a link to a file not there yet while a file it goes with is there
    //   (the settings file or its digest while the other is, the key while
    //   either is): that file may be on a disk not mounted yet, and one made
    //   now would match neither what is there nor what comes back with it;
    // - a file this user may not read or write (FileHelper::refusedToThisUser).
    // Empty when the set in the folder (the user store) may be read and saved.
    static std::vector<SettingsFileLeft> settingsLeftAsTheyAre(const std::string& folder);
    // The fields after the version byte.
    static void _loadSettingsVer2(Orvane::BinaryReader& reader);
    static void _loadSettingsVer1(Orvane::BinaryReader& reader);

    // --- Ghost upload queue and friend ghosts -------------------------------

    // Queues the player's best-time ghost of the level ("/GhostReplays/<level
    // without extension>.carreplay" and ".carinfo") once, when both files are
    // there and ShareMyGhosts is on (or force), and never for a level the game
    // keeps no record of. Saves the settings unless force.
    static void queueNewGhost(std::string level, bool force);
    // A best-time ghost staged at a finish (GhostFileSet::stage) that the
    // finish never wrote (the game was killed first): put in place when the
    // progress database holds the best time it was staged for (that finish
    // was stored) and queued as the finish would have queued it, else
    // dropped (the best time stored keeps its own ghost). For the start,
    // once the player's progress database is open.
    static void settleStagedGhosts();
    // Sends the first queued ghost: writes and checks "ghost.metadata" and the
    // zip "ghost.bin" in the user store, then broadcasts Message_UploadGhostRequest
    // and marks the upload in progress. While one runs it only broadcasts the
    // plain message MID_GHOST_UPLOAD_BUSY. An entry whose ghost files are gone,
    // or whose level the game keeps no record of (queued by an earlier build),
    // is dropped (not counted as uploaded); one whose ghosts' folder is a link
    // that cannot be reached now, and one whose package could not be written,
    // stays queued and nothing is sent.
    static void uploadQueuedGhost();
    // The platform layer's answers. Success removes the level's entry (and
    // saves); both end the upload in progress.
    static void ghostUploadSuccess(std::string level);
    static void ghostUploadFail(std::string level);

    // Stores the level's friend ghost, stamped with the current time.
    static void setFriendGhostURLForLevel(std::string level, bool isMe, std::string url, std::string friendName);
    // True for an entry less than 4 whole hours old (or stamped in the future);
    // an older entry is erased.
    static bool friendGhostListHasURLForLevel(std::string level);
    // "" without an entry; the age is not checked.
    static std::string friendGhostURLForLevel(std::string level);
    static std::string friendGhostNameForLevel(std::string level);
    // True without an entry.
    static bool friendGhostForLevelIsMe(std::string level);
    static void removeGhostListEntryForLevel(std::string level);

    // Seconds since 1970 for the friend-ghost time stamps: the C library's
    // time() unless a source is set (tests); null sets time() back.
    static void setTimeSource(std::function<std::int64_t()> source);
    static std::int64_t getCurrentTime();

    // Renames a player's file that cannot be used to "<path>.backup-<local
    // time>" (with "-2", "-3", ... when that is taken): never deleted. The
    // new path, or "" when it could not be moved.
    static std::string _moveAside(const std::string& path);

    // --- Saves that fail --------------------------------------------------------

    // The player's files whose failed saves the player is told of: the
    // settings, the saved replays, the suspend file (restore.bin) whose
    // failed save or removal brings an old place back at the next start, and
    // the progress database, whatever refused its write, and the best-time
    // ghost a finish writes (the one before it stays).
    enum class SavedFile { Settings, Replays, Suspend, Progress, Ghost };
    // Why, in the terms the player is told: the disk (or the player's quota
    // on it) is full, another program holds the file past the wait, or the
    // file cannot be written there for another reason.
    enum class SaveFailure { CannotWrite, DiskFull, Held };
    // A save of the file was not written (why is in the log already); error
    // is the errno of the call the system refused (ENOSPC and EDQUOT: a full
    // disk), 0 where none is known. The first time in a run for each file
    // and reason, the notice set with setSaveFailedNotice hears of it; later
    // failures are the log's alone.
    static void saveFailed(SavedFile file, int error = 0);
    // A write of the progress database open as Database was refused by its
    // file (ProgressTransaction judges which failures are), or a wait for
    // another program's lock on it ran out: SQLite's result code and the
    // errno of the call the system refused. Told as saveFailed
    // tells, as a lock (Held), a full disk (SQLITE_FULL, or an I/O error of
    // ENOSPC or EDQUOT) or any other refusal; not while the start sorts the
    // database out, nor in a run whose start told the player already that
    // nothing would be kept (databaseCanBeWritten false, or only the bundled
    // records open). Writes on other connections are not the player's to hear of.
    static void progressNotSaved(sqlite3* db, int result, int systemError);
    // A write of the progress database landed: the other program's lock that
    // made a wait run out is gone, and the next lock is waited for again.
    static void progressWriteLanded(sqlite3* db);
    // The shell's notice for saveFailed: this library lies below the screens,
    // so the shell sets it at start-up, which begins a run (each file is
    // told of once more). Unset or null: only the log hears of failures.
    static void setSaveFailedNotice(std::function<void(SavedFile, SaveFailure)> notice);
    // The start told the player already that the file is not saved this run
    // (a link of the player's leads where the system cannot reach now): its
    // failed saves in this run are the log's alone.
    static void toldUnsavedAtStart(SavedFile file);

    // --- Customizable sounds -------------------------------------------------------

    // Stores the switch under any name; only the nine sounds are consulted.
    static void setCustomizableSoundSetting(std::string name, bool useRecording);
    // False for a name outside the nine or without a switch.
    static bool getCustomizableSoundSetting(std::string name);
    // Plays one of the nine sounds (exact name): a random recording from its
    // custom group when switched on, else its default group. Volume 0..1.
    static void playCustomizableSound(std::string name, float volume);
    // Reloads the recordings of one sound's custom group, or of all nine for -1.
    static void loadCustomizableSounds(int index);
    // Removes the custom group and adds the recordings that exist, in number
    // order. One that does not load (beyond customSoundLimits, damaged, not a
    // file) is left out with a line; a sound none of whose recordings loaded
    // plays the game's own while switched on.
    static void _loadCustomizableSoundGroup(int index);

    // The most a custom sound may hold: what the recorder makes (mono, 22,050
    // Hz, three seconds) with room for a pack's sound made elsewhere (stereo,
    // a sound editor's rate, a longer sound), so each stays under 2 MB decoded.
    // A sound pack's check and the load of the recordings both hold a sound
    // to them, refusing a larger one from its header or as it decodes.
    static constexpr int MaxCustomSoundChannels = 2;
    static constexpr int MaxCustomSoundRate = 48000; // Hz
    static constexpr int MaxCustomSoundSeconds = 10;
    static Platform::AudioLimits customSoundLimits();

    // The sound manager used here: the game's own unless one is set (tests);
    // null sets the game's back.
    static void setSoundManager(Orvane::SoundManager* manager);
    static Orvane::SoundManager* getSoundManager();

    // --- Content packs, sound packs and car skins ----------------------------------

    // The largest pack entry installed; bigger ones are skipped.
    static constexpr std::size_t MaxPackEntrySize = 16u * 1024u * 1024u;
    // A pack with more entries, or whose entries to install add up to more
    // bytes, is refused whole before anything is installed.
    static constexpr std::size_t MaxPackEntryCount = 512;
    static constexpr std::size_t MaxPackTotalSize = 48u * 1024u * 1024u;
    // The work all of a pack's ".sql" entries may do, in steps of SQLite's
    // virtual machine, before the pack is stopped and rolled back: counted,
    // not timed, so a pack is installed or refused alike on a busy machine and
    // an idle one (a few tenths of a second of an idle machine's time).
    static constexpr long MaxPackSQLSteps = 50000000;

    // Installs a content pack: ".scene" to "/Scenes/", ".car" to "/Cars/", ".png"
    // (decoded first) to "/Materials/", ".carreplay" and ".carinfo" to
    // "/ReferenceGhosts/", ".script" to "/Scripts/" and into the text tables,
    // ".sql" run on the progress database in one transaction under an
    // authorizer (content rows and content columns only, never the player's
    // progress, the version or the schema), a time budget and a memory cap.
    // Entry names must be plain file names or relative paths of them (a
    // sub-folder must exist already, and no folder on the way may be a link);
    // others are refused with a line. A pack over MaxPackEntryCount or
    // MaxPackTotalSize installs nothing. Returns how many entries were
    // installed (the notice is for those only). Main thread, decoding on it:
    // checkContentPack, then the install of what it checked.
    static int applyContentPack(const std::string& zipPath);
    // Installs the top-level entries named like a recording ("custom_hit3.wav")
    // that decode as recordings, switches their sounds to recordings, reloads their groups and, when
    // anything was installed, saves the settings. Returns the recordings
    // installed. Main thread, decoding on it, as above.
    static int applyCustomSoundPack(const std::string& zipPath);
    // A pack whose entries that need decoding (a content pack's pictures, a
    // sound pack's recordings) were decoded already: made only by the checks
    // below, so that the decoding, the slow part, can run off the frame loop
    // and the install, the database's part, on the main thread. It holds the
    // bytes of the entries that decoded; the rest of the pack is read from
    // the zip, which must stay in place until it is applied.
    class CheckedPack {
    private:
        friend class GameSettings;
        enum class Kind { Content, Sounds };
        CheckedPack(Kind kind, std::string zipPath) : mKind(kind), mZipPath(std::move(zipPath)) {}
        Kind mKind;
        std::string mZipPath;
        bool mFitsCaps = false;
        std::map<std::string, std::string> mDecoded; // entry name -> its bytes
    };
    // Any thread: decodes what applyContentPack and applyCustomSoundPack would
    // decode, each entry within its budget, nothing for a pack over the caps,
    // stopped at the next row, scan, block or entry by a raised cancel flag.
    // Nothing when stopped.
    static std::optional<CheckedPack> checkContentPack(const std::string& zipPath, const std::atomic<bool>* cancel);
    static std::optional<CheckedPack> checkCustomSoundPack(const std::string& zipPath,
                                                           const std::atomic<bool>* cancel);
    // Main thread: the install of a checked pack, by the rules above, with the
    // decoded entries taken as checked. 0 for a pack of the other kind.
    static int applyContentPack(const CheckedPack& pack);
    static int applyCustomSoundPack(const CheckedPack& pack);
    // Stores an image as a user skin "/Materials/<name>" (replacing one of that
    // name), then adds its CarMaterialInfo row unless there is one. The name
    // must be a plain file name and the data a PNG or JPEG image that decodes;
    // otherwise false, with nothing stored. False too when the row could not
    // be written (the picture stays). With select, the skin becomes the
    // player's and the screens are replaced by the car chooser.
    static bool addCarMaterial(const void* data, unsigned int size, std::string name, bool editable, bool select);
    // The bytes of a skin that decode as a picture a skin may be: made only
    // by checkCarMaterial, so that the decoding, the slow part, can run on
    // another thread than the storing.
    class CheckedCarMaterial {
    public:
        const std::string& bytes() const { return mBytes; }

    private:
        friend class GameSettings;
        explicit CheckedCarMaterial(std::string bytes) : mBytes(std::move(bytes)) {}
        std::string mBytes;
    };
    // Any thread: the check addCarMaterial makes of the bytes of the skin
    // named name (for the log), stopped at its next row or scan by a raised
    // cancel flag. Nothing when they are no skin or the check was stopped.
    static std::optional<CheckedCarMaterial> checkCarMaterial(std::string bytes, const std::string& name,
                                                              const std::atomic<bool>* cancel);
    // Main thread: addCarMaterial for bytes checked already.
    static bool addCarMaterial(const CheckedCarMaterial& picture, std::string name, bool editable, bool select);
    // Copies one entry to folder + entryName, replaced whole. The path, or ""
    // when the entry could not be read or written.
    static std::string _copyZipFileTo(Orvane::ZipArchiveReader& zip, std::string entryName, std::string folder);

    // Makes the garage's car chooser screen for addCarMaterial: this library
    // lies below the screens, so the shell sets it once at start-up. Unset or
    // making nothing: no screen change.
    static void setCarChooserMaker(std::function<Orvane::GameScreen*()> maker);

private:
    // The check of a pack of either kind.
    static std::optional<CheckedPack> _checkPack(CheckedPack::Kind kind, const std::string& zipPath,
                                                 const std::atomic<bool>* cancel);

    static bool sLoadingSettings;
    static bool sSaveDeferred;
    static std::string sSettingsKeptAs;
    // The settings file whose bytes the statics stand for: the one last read
    // (or found missing) or written. Empty after resetToDefaults.
    static std::string sSettingsKnownAt;
    static std::function<std::int64_t()> sTimeSource;
    static Orvane::SoundManager* sSoundManager;
    static std::function<Orvane::GameScreen*()> sCarChooserMaker;
    static std::function<void(SavedFile, SaveFailure)> sSaveFailedNotice;
    static std::vector<std::pair<SavedFile, SaveFailure>> sSaveFailuresTold;
    // databaseCanBeWritten's check.
    static bool _databaseTakesWrites();
    // Tells of a failed save once a run for each file and reason.
    static void _tellSaveFailure(SavedFile file, SaveFailure why);
    static bool sDatabaseHeld;
    static std::string sDatabaseUnopenedReason;
    static std::string sDatabaseOutOfReach;
    static std::string sDatabaseRealPathTooDeep;
    static std::string sDatabaseKeptAs;
    static bool sDatabaseNothingCarried;
    static std::vector<LostRows> sDatabaseRowsLost;
    // The start found the progress database cannot be written and said so.
    static bool sWritesRefusedAtStart;
};

} // namespace Plonko
