/*
 * Finds the longest path, in bytes, that the game's files need below the user folder, by passing
 * the length of each candidate name through one running maximum. contentLevels gathers scene file
 * names in the form longestBelow takes. A new kind of file has to be counted here too, or the
 * result may come out too small.
 */
#include "Plonko/UserFolderRoom.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <system_error>

#include "Orvane/IO/BinaryOutputFile.h"
#include "Orvane/Text/StringHelper.h"
#include "Platform/LinkSocket.h"
#include "Plonko/GameSettings.h"
#include "Plonko/GhostFileSet.h"
#include "Plonko/QuivoConstant.h"
#include "Plonko/SaveFailureMarks.h"
#include "Plonko/SavedReplayFiles.h"

namespace Plonko {

std::size_t UserFolderRoom::longestBelow(const std::vector<std::string>& levelFiles)
{
    // Any file the game writes goes through a temporary beside it.
    const std::size_t ending = Orvane::BinaryOutputFile::longestEnding();
    // The 1 is the slash after the folder. The socket is counted without a temporary's ending, as
    // is the mark below.
    std::size_t longest = 1 + std::strlen(Platform::LinkSocket::kFileName);
    const auto count = [&longest](std::size_t bytes) { longest = std::max(longest, bytes); };

    count(1 + SaveFailureMarks::longestName().size());
    for (const std::string* name :
         {&QuivoConstant::GameSettingsFile, &QuivoConstant::GameSettingsHashFile, &QuivoConstant::RestoreFile,
          &QuivoConstant::RestoreReplayFile, &QuivoConstant::SavedLeaderboardQueue, &QuivoConstant::GhostReplayFile,
          &QuivoConstant::GhostMetaDataFile}) {
        count(1 + name->size() + ending);
    }
    for (std::size_t sound = 0; sound < std::size(QuivoConstant::CustomSoundFilenames); ++sound) {
        // The last variation's number is the count less one and has the most digits: 12 variations
        // give 11.
        const std::string recording = QuivoConstant::CustomSoundFilenames[sound] +
                                      std::to_string(QuivoConstant::CustomSoundVariationCount[sound] - 1) + ".wav";
        count(std::strlen("/CustomSounds/") + recording.size() + ending);
    }
    // A saved replay's files are named by its key, at most the largest int.
    const std::string replayBase = SavedReplayFiles::basePath(std::to_string(INT_MAX));
    std::size_t replayKind = SavedReplayFiles::markKind().size();
    for (const std::string& kind : SavedReplayFiles::kinds()) replayKind = std::max(replayKind, kind.size());
    // basePath includes the user store's own path, so that length is taken off again.
    count(replayBase.size() - GameSettings::UserStoreBasePath.size() + replayKind + ending);

    for (const std::string& level : levelFiles) {
        // For spiral.scene this is 14 + 6 = 20 bytes plus the suffix, which has to cover any
        // temporary ending itself.
        count(std::strlen("/GhostReplays/") + Orvane::StringHelper::removeExtension(level).size() +
              GhostFileSet::longestSuffix());
    }
    return longest;
}

std::vector<std::string> UserFolderRoom::contentLevels(const std::string& contentBase)
{
    std::vector<std::string> levels;
    std::error_code ec;
    // Directory errors do not throw here: a folder that cannot be opened gives an empty list, and
    // an error midway ends the loop with the names found so far.
    for (std::filesystem::directory_iterator entry(contentBase + "/ScenesCompiled", ec), end; !ec && entry != end;
         entry.increment(ec)) {
        if (entry->path().extension() == ".scene") levels.push_back(entry->path().filename().string());
    }
    return levels;
}

} // namespace Plonko
