#pragma once

#include <string>
#include <vector>

namespace Plonko {

// The files of the saved replays: all in the user store's "/Replays/" folder,
// named by the key of their SavedReplaysInfo row (key.replay, key.carreplay,
// key.carinfo and, for a painted skin, key.png). A replay is saved files
// first, each written whole or not at all, and row last; it is deleted row
// first and files after. A cut anywhere therefore leaves at worst files that
// no row names, never a listed replay without its files; the start-up tidy
// sweeps such leftovers away (and a row left without its files by an older
// game, which saved the row first).
class SavedReplayFiles {
public:
    // The kinds of file a replay has, the ".png" only for a painted skin.
    static const std::vector<std::string>& kinds();
    // The kinds a replay cannot be watched (or raced as a ghost) without.
    static const std::vector<std::string>& neededKinds();

    // UserStoreBasePath + "/Replays/".
    static std::string folder();
    // The folder + the replay's key.
    static std::string basePath(const std::string& replayId);

    // Whether any file of the replay kinds stands under this key.
    static bool anyFileExists(const std::string& replayId);
    // Removes the replay's files (folders are left alone); false, each one
    // logged, when one could not be removed.
    static bool removeFiles(const std::string& replayId);

    // The start-up tidy, on the open progress database. A row whose needed
    // files are missing is deleted (logged): it could not be watched. When
    // removeUnlisted is set, every file of the replay kinds in the folder that
    // no row names (a save or delete cut short) is removed (logged), and so is
    // a temporary file an atomic write left behind; other files stay. Nothing
    // is removed when the rows cannot be read.
    static void tidy(bool removeUnlisted);

private:
    // The key part of a file name of the replay kinds ("12" for
    // "12.carinfo" or "12.carinfo.tmp"), with whether it is a temporary;
    // false for any other name.
    static bool _parseName(const std::string& name, std::string& replayId, bool& temporary);
};

} // namespace Plonko
