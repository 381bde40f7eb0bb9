#include "Plonko/SavedReplayFiles.h"

#include <filesystem>
#include <set>
#include <system_error>

#include "Orvane/IO/Log.h"
#include "Plonko/GameSettings.h"
#include "Plonko/QuivoConstant.h"
#include "Plonko/SQLStatement.h"

namespace Plonko {

namespace fs = std::filesystem;
using QuivoConstant::SavedReplaysInfoFieldNames;

namespace {

// The suffix of the temporary file an atomic write renames into place.
const std::string kTemporarySuffix = ".tmp";

// The keys the game gives: decimal digits, so a key never climbs out of the folder.
bool isReplayKey(const std::string& text)
{
    if (text.empty()) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

bool isFile(const fs::path& path)
{
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    return !ec && fs::exists(status) && !fs::is_directory(status);
}

} // namespace

const std::vector<std::string>& SavedReplayFiles::kinds()
{
    static const std::vector<std::string> kinds = {".replay", ".carinfo", ".carreplay", ".png"};
    return kinds;
}

const std::vector<std::string>& SavedReplayFiles::neededKinds()
{
    static const std::vector<std::string> kinds = {".replay", ".carinfo", ".carreplay"};
    return kinds;
}

std::string SavedReplayFiles::folder()
{
    return GameSettings::UserStoreBasePath + "/Replays/";
}

std::string SavedReplayFiles::basePath(const std::string& replayId)
{
    return folder() + replayId;
}

bool SavedReplayFiles::anyFileExists(const std::string& replayId)
{
    for (const std::string& kind : kinds()) {
        std::error_code ec;
        if (fs::exists(fs::symlink_status(basePath(replayId) + kind, ec))) return true;
    }
    return false;
}

bool SavedReplayFiles::removeFiles(const std::string& replayId)
{
    bool removed = true;
    for (const std::string& kind : kinds()) {
        const std::string path = basePath(replayId) + kind;
        if (!isFile(path)) continue; // only replays of a painted skin have a ".png"
        std::error_code ec;
        if (!fs::remove(path, ec)) {
            Orvane::Log::errorf("ERROR! could not delete file {%s}", path.c_str());
            removed = false;
        }
    }
    return removed;
}

bool SavedReplayFiles::_parseName(const std::string& name, std::string& replayId, bool& temporary)
{
    std::string rest = name;
    temporary = rest.size() > kTemporarySuffix.size() &&
                rest.compare(rest.size() - kTemporarySuffix.size(), kTemporarySuffix.size(), kTemporarySuffix) == 0;
    if (temporary) rest.resize(rest.size() - kTemporarySuffix.size());
    for (const std::string& kind : kinds()) {
        if (rest.size() <= kind.size() || rest.compare(rest.size() - kind.size(), kind.size(), kind) != 0) continue;
        replayId = rest.substr(0, rest.size() - kind.size());
        return isReplayKey(replayId);
    }
    return false;
}

void SavedReplayFiles::tidy(bool removeUnlisted)
{
    std::set<std::string> listed;
    {
        SQLStatement rows(GameSettings::Database, "SELECT " + SavedReplaysInfoFieldNames[1] + ", " +
                                                      SavedReplaysInfoFieldNames[0] + " FROM SavedReplaysInfo");
        std::vector<std::string> broken;
        while (rows.nextRow()) {
            const std::string id = rows.columnText(0);
            listed.insert(id);
            // A key that names no file of ours is the list's to skip, not ours to judge.
            if (!isReplayKey(id)) continue;
            for (const std::string& kind : neededKinds()) {
                if (!fs::is_regular_file(basePath(id) + kind)) {
                    broken.push_back(id);
                    Orvane::Log::warningf("saved replay %s {%s} left out: its file %s is missing", id.c_str(),
                                          rows.columnText(1).c_str(), (id + kind).c_str());
                    break;
                }
            }
        }
        if (rows.failed()) {
            rows.printError();
            Orvane::Log::error("the saved replays could not be read: their files are left as they are");
            return;
        }
        for (const std::string& id : broken) {
            SQLStatement remove(GameSettings::Database,
                                "DELETE FROM SavedReplaysInfo WHERE " + SavedReplaysInfoFieldNames[1] + " = ?", id);
            if (remove.run()) {
                listed.erase(id);
            } else {
                remove.printError();
            }
        }
    }
    if (!removeUnlisted) return;

    std::vector<std::string> unlisted;
    std::error_code ec;
    for (fs::directory_iterator it(folder(), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::string id;
        bool temporary = false;
        if (!_parseName(name, id, temporary) || !isFile(it->path())) continue;
        if (temporary || listed.count(id) == 0) unlisted.push_back(folder() + name);
    }
    for (const std::string& path : unlisted) {
        std::error_code removeError;
        if (fs::remove(path, removeError)) {
            Orvane::Log::infof("removed %s: no saved replay names it", path.c_str());
        } else {
            Orvane::Log::errorf("ERROR! could not delete file {%s}", path.c_str());
        }
    }
}

} // namespace Plonko
