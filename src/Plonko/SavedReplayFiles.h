#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace Plonko {

class ReplayCarRecord;

// The files of the saved replays: all in the user store's "/Replays/" folder,
// named by the key of their SavedReplaysInfo row (key.replay, key.carreplay,
// key.carinfo and, for a painted skin, key.png).
//
// A save marks its key first (key.pending), writes the files, each whole or
// not at all, then the row, and clears the mark last; a delete marks the key,
// deletes the row, then the files, and clears the mark. While the mark stands
// the row alone says whether the files are a replay. So the start-up tidy
// tells the two ways a replay's files can be without a row apart: marked,
// they are what a save or delete cut short left and are removed; unmarked,
// they are a replay whose row was lost (the database made anew, a row an
// older game deleted first) and are listed again or kept aside, never swept.
// A mark is only as good as the database whose row it waits on: the marks go
// before that database is made anew (forgetChanges), and a marked key a kept
// copy of the database still lists is listed again from it.
class SavedReplayFiles {
public:
    // Whether the saved replay under the key plays in the level (a scene file
    // name), tested as the replay is when watched.
    using LevelFit = std::function<bool(const std::string& replayId, const std::string& level)>;

    // The kinds of file a replay has, the ".png" only for a painted skin.
    static const std::vector<std::string>& kinds();
    // The mark of a save or delete under way.
    static const std::string& markKind();

    // UserStoreBasePath + "/Replays/".
    static std::string folder();
    // The folder + the replay's key.
    static std::string basePath(const std::string& replayId);

    // Whether the replay under this key can be watched: its ".replay" is
    // there. A listed replay without it is left out of the lists until it is.
    static bool isPresent(const std::string& replayId);
    // Whether any file of the replay kinds, or a mark, stands under this key.
    static bool anyFileExists(const std::string& replayId);
    // Removes the replay's files (folders are left alone); false, each one
    // logged, when one could not be removed.
    static bool removeFiles(const std::string& replayId);

    // Marks the key before a save writes its first file or a delete its row;
    // false (logged) when the mark could not be written, and then
    // systemError, when given, gets the errno the system refused it with.
    static bool markChange(const std::string& replayId, int* systemError = nullptr);
    // Clears the mark once the row and the files agree again.
    static void clearChange(const std::string& replayId);
    // Clears every mark, each logged: called before the progress database is
    // made anew, since the row a mark waits on goes with the old one. Its key
    // is then one whose row was lost, whatever the save or delete had done.
    static void forgetChanges();

    // The test of a replay's level: this library lies below the levels, so
    // the shell sets it once at start-up, before the progress database is
    // prepared. Unset, no level is known to fit.
    static void setLevelFit(LevelFit fit);

    // The start-up tidy, on the open progress database whose file is
    // databasePath (its backups are databasePath + ".backup-*"). Removes
    // temporaries, and the files of a marked key that neither the database
    // nor a backup names. A replay no row names is listed again when its
    // level is known: from the newest backup that names its key in a level it
    // plays in (the level its car record names; for a record from before
    // records named it, a level the replay fits), else from its car record
    // (under the name it was saved with and " (recovered)"); the files of one
    // that cannot be listed are kept aside (FileHelper::moveAside). A listed
    // replay without its ".replay" keeps its row and its other files, for
    // its files to come back to under its own name (isPresent); one without
    // its ".carinfo" gets the default car's record in its place. Every step is logged. Nothing is touched when the rows cannot be
    // read, nor when the folder cannot be (a link of the player's there that
    // leads where the system cannot reach now: FileHelper::linkOutOfReach).
    static void tidy(const std::string& databasePath);

private:
    // What the folder holds, by key.
    struct FolderScan {
        std::map<std::string, std::set<std::string>> mKinds; // key -> kinds present
        std::set<std::string> mMarked;
        std::vector<std::string> mTemporaries;              // file names
        bool mReadable = true;                               // false: the folder could not be read
    };
    // What became of a replay no row names.
    enum class Relisting { Listed, LevelUnknown, Failed };

    // The key part of a file name of the replay kinds or the mark ("12" for
    // "12.carinfo" or "12.carinfo.tmp"), its kind, and whether it is a
    // temporary; false for any other name.
    static bool _parseName(const std::string& name, std::string& replayId, std::string& kind, bool& temporary);
    static FolderScan _scanFolder();
    // Lists the unlisted replay again (under the name it now has): from a
    // backup's row, else, when fromOwnFiles, from its car record. LevelUnknown
    // when neither can, and when it has no ".replay".
    static Relisting _listAgain(const std::string& replayId, const std::string& databasePath, bool fromOwnFiles,
                                std::string& name);
    // Renames each file of the key aside, logged with why.
    static void _keepAside(const std::string& replayId, const std::set<std::string>& kinds, const char* why);
    // The row of the key in the newest readable backup that has one for a
    // level the replay plays in: the level the record names, or, with none
    // named, a level the replay fits (sLevelFit).
    static bool _rowFromBackups(const std::string& replayId, const std::string& databasePath,
                                const ReplayCarRecord* record, std::string& name, std::string& level,
                                std::string& created, std::string& backup);

    static LevelFit sLevelFit;
};

} // namespace Plonko
