#include "Plonko/SavedReplayFiles.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <functional>
#include <system_error>
#include <utility>

#include <sqlite3.h>
#include <sys/stat.h>

#include "Orvane/IO/BinaryOutputFile.h"
#include "Orvane/IO/FileHelper.h"
#include "Orvane/IO/Log.h"
#include "Plonko/GameSettings.h"
#include "Plonko/LongPathVfs.h"
#include "Plonko/QuivoConstant.h"
#include "Plonko/ReplayCarRecord.h"
#include "Plonko/SQLStatement.h"
#include "Plonko/SafePath.h"

namespace Plonko {

namespace fs = std::filesystem;
using QuivoConstant::SavedReplaysInfoFieldNames;

SavedReplayFiles::LevelFit SavedReplayFiles::sLevelFit;

namespace {

// The suffix of the temporary file an atomic write renames into place.
const std::string kTemporarySuffix = Orvane::BinaryOutputFile::kTemporarySuffix;
// Added to the saved name of a replay listed again from its own files.
const char* const kRecoveredSuffix = " (recovered)";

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

bool endsWith(const std::string& text, const std::string& end)
{
    return text.size() > end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A file's modification time as SQLite writes CURRENT_TIMESTAMP (UTC); "" when unknown.
std::string modificationStamp(const std::string& path)
{
    struct stat status {};
    std::tm utc{};
    if (stat(path.c_str(), &status) != 0 || gmtime_r(&status.st_mtime, &utc) == nullptr) return std::string();
    char stamp[32];
    return std::strftime(stamp, sizeof(stamp), "%Y-%m-%d %H:%M:%S", &utc) > 0 ? std::string(stamp) : std::string();
}

} // namespace

const std::vector<std::string>& SavedReplayFiles::kinds()
{
    static const std::vector<std::string> kinds = {".replay", ".carinfo", ".carreplay", ".png"};
    return kinds;
}

const std::string& SavedReplayFiles::markKind()
{
    static const std::string kind = ".pending";
    return kind;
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
    std::vector<std::string> all = kinds();
    all.push_back(markKind());
    for (const std::string& kind : all) {
        if (Orvane::FileHelper::entryExists(basePath(replayId) + kind)) return true;
    }
    return false;
}

bool SavedReplayFiles::isPresent(const std::string& replayId)
{
    return isReplayKey(replayId) && isFile(basePath(replayId) + ".replay");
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

bool SavedReplayFiles::markChange(const std::string& replayId, int* systemError)
{
    const std::string mark = basePath(replayId) + markKind();
    if (Orvane::FileHelper::replaceWholeFile(mark, std::string(), systemError)) return true;
    Orvane::Log::errorf("could not mark the saved replay %s as changing {%s}", replayId.c_str(), mark.c_str());
    return false;
}

void SavedReplayFiles::clearChange(const std::string& replayId)
{
    const std::string mark = basePath(replayId) + markKind();
    std::error_code ec;
    if (!fs::remove(mark, ec) && ec) Orvane::Log::errorf("ERROR! could not delete file {%s}", mark.c_str());
}

void SavedReplayFiles::forgetChanges()
{
    const FolderScan scan = _scanFolder();
    for (const std::string& id : scan.mMarked) {
        Orvane::Log::infof("removing %s%s: the database it waited on is made anew", basePath(id).c_str(),
                           markKind().c_str());
        clearChange(id);
    }
}

void SavedReplayFiles::setLevelFit(LevelFit fit)
{
    sLevelFit = std::move(fit);
}

bool SavedReplayFiles::_parseName(const std::string& name, std::string& replayId, std::string& kind, bool& temporary)
{
    std::string rest = name;
    temporary = endsWith(rest, kTemporarySuffix);
    if (temporary) rest.resize(rest.size() - kTemporarySuffix.size());
    std::vector<std::string> all = kinds();
    all.push_back(markKind());
    for (const std::string& candidate : all) {
        if (!endsWith(rest, candidate)) continue;
        replayId = rest.substr(0, rest.size() - candidate.size());
        kind = candidate;
        return isReplayKey(replayId);
    }
    return false;
}

SavedReplayFiles::FolderScan SavedReplayFiles::_scanFolder()
{
    FolderScan scan;
    // A link the player keeps there into a place the system cannot reach now
    // (a disk not mounted yet) says nothing of the replays in it: they are
    // there again at a start that reaches it.
    if (const auto away = Orvane::FileHelper::linkOutOfReach(folder(), Orvane::FileHelper::EntryKind::Folder)) {
        Orvane::Log::warningf("the saved replays' folder {%s} is a link to %s, which cannot be reached: the saved "
                              "replays are left as they are",
                              folder().c_str(), away->told().c_str());
        scan.mReadable = false;
        return scan;
    }
    std::error_code ec;
    fs::directory_iterator it(folder(), ec);
    if (ec) {
        // No folder holds no replay; one that cannot be read says nothing.
        scan.mReadable = ec == std::errc::no_such_file_or_directory;
        if (!scan.mReadable) Orvane::Log::errorf("the saved replays' folder {%s} cannot be read", folder().c_str());
        return scan;
    }
    for (fs::directory_iterator end; it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::string id;
        std::string kind;
        bool temporary = false;
        if (!_parseName(name, id, kind, temporary) || !isFile(it->path())) continue;
        if (temporary) {
            scan.mTemporaries.push_back(name);
        } else if (kind == markKind()) {
            scan.mMarked.insert(id);
        } else {
            scan.mKinds[id].insert(kind);
        }
    }
    if (ec) {
        Orvane::Log::errorf("the saved replays' folder {%s} cannot be read", folder().c_str());
        scan.mReadable = false;
    }
    return scan;
}

bool SavedReplayFiles::_rowFromBackups(const std::string& replayId, const std::string& databasePath,
                                       const ReplayCarRecord* record, std::string& name, std::string& level,
                                       std::string& created, std::string& backup)
{
    const fs::path database(databasePath);
    const std::string prefix = database.filename().string() + ".backup-";
    std::vector<std::string> backups;
    std::error_code ec;
    for (fs::directory_iterator it(database.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string file = it->path().filename().string();
        if (file.compare(0, prefix.size(), prefix) != 0 || endsWith(file, "-journal") || endsWith(file, "-wal") ||
            endsWith(file, "-shm") || !it->is_regular_file(ec)) {
            continue;
        }
        // SQLite opens a journal beside the copy itself: one that is not a
        // regular file (a FIFO) would hold the start in open().
        const std::string path = it->path().string();
        bool companionsRegular = true;
        for (const char* suffix : {"-journal", "-wal", "-shm"}) {
            const std::string companion = path + suffix;
            if (Orvane::FileHelper::fileExists(companion) && !Orvane::FileHelper::isRegularFile(companion)) {
                companionsRegular = false;
            }
        }
        if (companionsRegular) backups.push_back(path);
    }
    // Their names hold the time they were moved aside: the newest first.
    std::sort(backups.begin(), backups.end(), std::greater<std::string>());
    std::map<std::string, bool> fits; // level -> whether the replay fits it, each level built once
    for (const std::string& path : backups) {
        std::string rowName;
        std::string rowLevel;
        std::string rowCreated;
        bool found = false;
        {
            sqlite3* db = nullptr;
            if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, LongPathVfs::name()) == SQLITE_OK) {
                SQLStatement row(db,
                                 "SELECT " + SavedReplaysInfoFieldNames[0] + ", " + SavedReplaysInfoFieldNames[2] +
                                     ", " + SavedReplaysInfoFieldNames[3] + " FROM SavedReplaysInfo WHERE " +
                                     SavedReplaysInfoFieldNames[1] + " = ?",
                                 replayId);
                found = row.nextRow();
                if (found) {
                    rowName = row.columnText(0);
                    rowLevel = row.columnText(1);
                    rowCreated = row.columnText(2);
                }
            }
            sqlite3_close(db);
        }
        if (!found) continue;
        // A row of another level names an older replay that had this key. A
        // record from before records named the level is tried in the row's
        // level as it would be watched there; a level name that is not a
        // plain file name is not one of ours to build.
        bool playsThere = false;
        if (record != nullptr) {
            playsThere = rowLevel == record->mLevelName;
        } else if (SafePath::isPlainFileName(rowLevel)) {
            auto known = fits.find(rowLevel);
            if (known == fits.end()) {
                known = fits.emplace(rowLevel, sLevelFit && sLevelFit(replayId, rowLevel)).first;
            }
            playsThere = known->second;
            if (!playsThere) {
                Orvane::Log::infof("saved replay %s does not fit the level %s the kept copy {%s} names it in",
                                   replayId.c_str(), rowLevel.c_str(), path.c_str());
            }
        }
        if (playsThere) {
            name = rowName;
            level = rowLevel;
            created = rowCreated;
            backup = path;
            return true;
        }
    }
    return false;
}

SavedReplayFiles::Relisting SavedReplayFiles::_listAgain(const std::string& replayId, const std::string& databasePath,
                                                        bool fromOwnFiles, std::string& name)
{
    const std::string base = basePath(replayId);
    if (!isFile(base + ".replay")) return Relisting::LevelUnknown;
    ReplayCarRecord record;
    const bool recordNamesLevel = record.read(base + ".carinfo") && SafePath::isPlainFileName(record.mLevelName);
    std::string level;
    std::string created;
    std::string backup;
    if (!_rowFromBackups(replayId, databasePath, recordNamesLevel ? &record : nullptr, name, level, created,
                         backup)) {
        if (!recordNamesLevel || !fromOwnFiles) return Relisting::LevelUnknown;
        name = record.mReplayName + kRecoveredSuffix;
        level = record.mLevelName;
        created = modificationStamp(base + ".replay");
    }
    SQLStatement insert(GameSettings::Database,
                        "INSERT INTO SavedReplaysInfo (" + SavedReplaysInfoFieldNames[0] + ", " +
                            SavedReplaysInfoFieldNames[1] + ", " + SavedReplaysInfoFieldNames[2] + ", " +
                            SavedReplaysInfoFieldNames[3] + ") VALUES (?, ?, ?, COALESCE(NULLIF(?, ''), CURRENT_TIMESTAMP))",
                        name, replayId, level, created);
    if (!insert.run()) {
        insert.printError();
        return Relisting::Failed;
    }
    if (!backup.empty()) {
        Orvane::Log::warningf("saved replay %s {%s} is listed again as the kept copy {%s} names it", replayId.c_str(),
                              name.c_str(), backup.c_str());
    } else {
        Orvane::Log::warningf("saved replay %s is listed again from its own files as {%s}", replayId.c_str(),
                              name.c_str());
    }
    return Relisting::Listed;
}

void SavedReplayFiles::_keepAside(const std::string& replayId, const std::set<std::string>& kinds, const char* why)
{
    for (const std::string& kind : kinds) {
        const std::string path = basePath(replayId) + kind;
        const std::string kept = Orvane::FileHelper::moveAside(path);
        if (kept.empty()) {
            Orvane::Log::errorf("the file {%s} could not be kept aside (%s); it stays", path.c_str(), why);
        } else {
            Orvane::Log::warningf("the file {%s} is kept as {%s}: %s", path.c_str(), kept.c_str(), why);
        }
    }
}

void SavedReplayFiles::tidy(const std::string& databasePath)
{
    std::map<std::string, std::string> listed; // key -> name
    {
        SQLStatement rows(GameSettings::Database, "SELECT " + SavedReplaysInfoFieldNames[1] + ", " +
                                                      SavedReplaysInfoFieldNames[0] + " FROM SavedReplaysInfo");
        while (rows.nextRow()) listed[rows.columnText(0)] = rows.columnText(1);
        if (rows.failed()) {
            rows.printError();
            Orvane::Log::error("the saved replays could not be read: their files are left as they are");
            return;
        }
    }
    FolderScan scan = _scanFolder();
    if (!scan.mReadable) return;

    for (const std::string& name : scan.mTemporaries) {
        std::error_code ec;
        if (fs::remove(folder() + name, ec)) {
            Orvane::Log::infof("removed %s%s: a write cut short left it", folder().c_str(), name.c_str());
        } else {
            Orvane::Log::errorf("ERROR! could not delete file {%s%s}", folder().c_str(), name.c_str());
        }
    }

    // A marked key: the row decides. The database that decides saw the save
    // or delete (the marks went when a database was made anew), so a key it
    // does not list is what a cut save or delete left. But a kept copy that
    // lists the key lists it again: the copy may be older than a delete cut
    // short, and a replay the player threw away coming back is a nuisance,
    // where a replay the player kept being deleted is a loss.
    for (const std::string& id : scan.mMarked) {
        auto row = listed.find(id);
        std::string name;
        if (row != listed.end()) {
            Orvane::Log::infof("saved replay %s {%s} stays listed: a save or delete of it stopped before its end",
                               id.c_str(), row->second.c_str());
        } else {
            const Relisting relisting = _listAgain(id, databasePath, false, name);
            if (relisting == Relisting::Failed) continue; // files and mark stay for the next start
            if (relisting == Relisting::Listed) {
                listed[id] = name;
            } else {
                for (const std::string& kind : scan.mKinds[id]) {
                    Orvane::Log::infof("removed %s%s%s: a save or delete of it was cut short", folder().c_str(),
                                       id.c_str(), kind.c_str());
                }
                const bool removed = removeFiles(id);
                scan.mKinds.erase(id);
                // A file that stayed keeps its mark for the next start.
                if (!removed) continue;
            }
        }
        clearChange(id);
    }

    // A replay no row names lost its row: listed again or kept aside.
    for (const auto& [id, kinds] : scan.mKinds) {
        if (listed.count(id) != 0 || scan.mMarked.count(id) != 0) continue;
        std::string name;
        switch (_listAgain(id, databasePath, true, name)) {
        case Relisting::Listed: listed[id] = name; break;
        case Relisting::LevelUnknown:
            _keepAside(id, kinds,
                       kinds.count(".replay") != 0 ? "no saved replay names it and its level is not known"
                                                   : "no saved replay names it and its replay file is missing");
            break;
        case Relisting::Failed: break; // tried again at the next start
        }
    }

    // A listed replay with files missing.
    for (const auto& [id, name] : listed) {
        // A key that names no file of ours is the list's to skip, not ours to judge.
        if (!isReplayKey(id)) continue;
        const std::set<std::string>& kinds = scan.mKinds[id];
        const std::string base = basePath(id);
        // Its files may come later (a restore or a sync brings the database
        // first): the row keeps its name and key for them, and only the
        // player throws a replay away.
        if (kinds.count(".replay") == 0) {
            Orvane::Log::warningf("saved replay %s {%s} is left out of the list until its file %s is back",
                                  id.c_str(), name.c_str(), (id + ".replay").c_str());
            continue;
        }
        if (kinds.count(".carinfo") == 0) {
            const ReplayCarRecord stand = ReplayCarRecord::defaultCar();
            if (stand.write(base + ".carinfo")) {
                Orvane::Log::warningf("saved replay %s {%s}: its car record %s was missing; the default car's "
                                      "record (%s) was written in its place",
                                      id.c_str(), name.c_str(), (id + ".carinfo").c_str(), stand.mCarFile.c_str());
            } else {
                Orvane::Log::errorf("saved replay %s {%s}: its car record %s is missing and the default car's "
                                    "could not be written; it plays with the car chosen at the time",
                                    id.c_str(), name.c_str(), (id + ".carinfo").c_str());
            }
        }
        if (kinds.count(".carreplay") == 0) {
            Orvane::Log::warningf("saved replay %s {%s}: its file %s is missing; it plays, but is never raced as a ghost",
                                  id.c_str(), name.c_str(), (id + ".carreplay").c_str());
        }
    }
}

} // namespace Plonko
