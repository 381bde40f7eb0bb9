// Content packs, sound packs and car skins: outside files installed into the
// user store and the progress database.
#include "Plonko/GameSettings.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <strings.h>

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include "Orvane/Graphics/ImageFile.h"
#include "Orvane/IO/BinaryOutputFile.h"
#include "Orvane/IO/Log.h"
#include "Orvane/IO/ZipArchiveReader.h"
#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Orvane/Text/StringHelper.h"
#include "Orvane/Text/TextManager.h"
#include "Platform/AudioFile.h"
#include "Plonko/ProgressTransaction.h"
#include "Plonko/SQLStatement.h"
#include "Plonko/SafePath.h"

namespace Plonko {

std::function<Orvane::GameScreen*()> GameSettings::sCarChooserMaker;

namespace {

// Skins are textures: a side beyond this is no skin of ours.
constexpr unsigned kMaxSkinSide = 2048;
// The largest value pack SQL may make, and the memory its statements may
// take beyond what SQLite holds already.
constexpr int kMaxPackSQLValue = 1024 * 1024;
constexpr sqlite3_int64 kPackSQLHeapAllowance = 64 * 1024 * 1024;
// The statements a whole pack may run (its work is MaxPackSQLSteps), and how
// many steps of the virtual machine go between two counts of that work.
constexpr long kMaxPackStatements = 10000;
constexpr int kProgressSteps = 100;

enum class EntryKind { Ignored, Copied, Skin, Script, SQL };

struct Destination {
    EntryKind kind;
    const char* folder; // under the user store
};

Destination destinationFor(const std::string& extension)
{
    if (extension == ".scene") return {EntryKind::Copied, "Scenes"};
    if (extension == ".car") return {EntryKind::Copied, "Cars"};
    if (extension == ".png") return {EntryKind::Skin, "Materials"};
    if (extension == ".carreplay" || extension == ".carinfo") return {EntryKind::Copied, "ReferenceGhosts"};
    if (extension == ".script") return {EntryKind::Script, "Scripts"};
    if (extension == ".sql") return {EntryKind::SQL, ""};
    return {EntryKind::Ignored, ""};
}

bool isMacMetadata(const std::string& name)
{
    return name.find("__MACOSX") != std::string::npos;
}

// The whole entry, when it reads back intact and is not over the size cap.
bool readEntry(Orvane::ZipArchiveReader& zip, const std::string& name, std::string& bytes)
{
    if (!zip.openFile(name)) return false;
    const std::size_t size = zip.getCurrentFileSize();
    if (size > GameSettings::MaxPackEntrySize) {
        Orvane::Log::errorf("pack entry {%s} has %zu bytes, more than the %zu allowed; skipped", name.c_str(), size,
                            GameSettings::MaxPackEntrySize);
        return false; // the next openFile deselects it
    }
    bytes.assign(size, '\0');
    return zip.readCurrentFile(&bytes[0]);
}

// A pack is refused whole, before anything is installed, when it has more
// entries than a pack needs or its entries to install add up to more bytes
// than the cap: a small zip may unpack to far more than it weighs.
bool packFitsCaps(Orvane::ZipArchiveReader& zip, const std::vector<std::string>& names,
                  const std::function<bool(const std::string&)>& installs, const std::string& zipPath)
{
    if (names.size() > GameSettings::MaxPackEntryCount) {
        Orvane::Log::errorf("pack {%s} has %zu entries, more than the %zu allowed; refused", zipPath.c_str(),
                            names.size(), GameSettings::MaxPackEntryCount);
        return false;
    }
    std::size_t total = 0;
    for (const std::string& name : names) {
        if (!installs(name) || !zip.openFile(name)) continue;
        total += std::min(zip.getCurrentFileSize(), GameSettings::MaxPackEntrySize + 1);
        if (total > GameSettings::MaxPackTotalSize) {
            Orvane::Log::errorf("pack {%s} unpacks to more than the %zu bytes allowed; refused", zipPath.c_str(),
                                GameSettings::MaxPackTotalSize);
            return false;
        }
    }
    return true;
}

// Whether an entry's bytes decode as a picture a skin may be (a raised cancel
// flag stops it at its next row or scan: no picture then).
bool isPicture(const std::string& bytes, const std::string& name, const std::atomic<bool>* cancel)
{
    Orvane::ImageFile::Budget budget;
    budget.Cancel = cancel;
    Orvane::ImageFile::Image image;
    switch (Orvane::ImageFile::decode(bytes, kMaxSkinSide, image, budget)) {
    case Orvane::ImageFile::RESULT_OK: return true;
    case Orvane::ImageFile::RESULT_CANCELLED:
        Orvane::Log::infof("the check of {%s} was stopped; not stored", name.c_str());
        return false;
    case Orvane::ImageFile::RESULT_UNREADABLE:
    case Orvane::ImageFile::RESULT_TOO_LARGE: break;
    }
    Orvane::Log::errorf("{%s} is not a picture we can show; not stored", name.c_str());
    return false;
}

// Whether an entry's bytes decode as a recording a custom sound may be: held
// to the same limits as the recordings the game loads at start.
bool isRecording(const std::string& bytes, const std::string& name, const std::atomic<bool>* cancel)
{
    Platform::AudioPcm pcm;
    const Platform::AudioResult result =
        Platform::AudioFile::decode(bytes, pcm, cancel, GameSettings::customSoundLimits());
    if (result == Platform::AudioResult::Ok && pcm.frames() > 0) return true;
    if (result == Platform::AudioResult::Cancelled) {
        Orvane::Log::infof("the check of {%s} was stopped; not stored", name.c_str());
    } else if (result == Platform::AudioResult::TooLarge) {
        Orvane::Log::errorf("{%s} is larger than a custom sound may be (%d channels, %d Hz and %d s at most); "
                            "not stored",
                            name.c_str(), GameSettings::MaxCustomSoundChannels, GameSettings::MaxCustomSoundRate,
                            GameSettings::MaxCustomSoundSeconds);
    } else {
        Orvane::Log::errorf("{%s} is not a recording we can play; not stored", name.c_str());
    }
    return false;
}

// Replaces root/relative whole, through a temporary file beside it that
// becomes the file only once every byte is on disk. The old file stays when
// anything fails. Every folder below the root is opened without following
// links, so a link planted in the user store cannot lead the write
// elsewhere; the folders must exist.
bool installFile(const std::string& root, const std::string& relative, const std::string& bytes)
{
    int dir = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::size_t start = 0;
    for (std::size_t slash = relative.find('/'); dir >= 0 && slash != std::string::npos;
         slash = relative.find('/', start)) {
        const std::string part = relative.substr(start, slash - start);
        const int next = ::openat(dir, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ::close(dir);
        dir = next;
        start = slash + 1;
    }
    if (dir < 0) {
        Orvane::Log::errorf("{%s} is not below a folder of the user store; not stored", relative.c_str());
        return false;
    }
    const std::string leaf = relative.substr(start);
    bool ok = false;
    try {
        // Owner-only, made afresh: a link planted at the temporary name is
        // not followed.
        Orvane::BinaryOutputFile file(leaf, Orvane::BinaryOutputFile::Private{0600, dir});
        file.stream().write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        file.commit();
        ok = true;
    } catch (const std::exception& e) {
        Orvane::Log::errorf("{%s} could not be stored: %s", relative.c_str(), e.what());
        ok = false;
    }
    ::close(dir);
    return ok;
}

// Where a pack may write in the progress database. It may add content rows
// and change their content columns; the player's progress (best times,
// counts, unlocked flags, achievement progress, replays, skins), the keys
// progress hangs on, the version and the schema stay out of its reach.
const std::map<std::string, std::set<std::string>>& packWritableTables()
{
    static const std::map<std::string, std::set<std::string>> tables = {
        {"LevelInfo",
         {"Name", "Difficulty", "OneStarTime", "TwoStarTime", "ThreeStarTime", "PackName", "InBundle", "Tags"}},
        {"LevelPackInfo", {"StarsRequired"}},
        {"CarInfo", {}},
        {"CarMaterialInfo", {}},
        {"BrushInfo", {"TextureFilename", "IconFilename", "Opacity", "Steps"}},
        {"MainMenuInfo", {"Column", "Priority", "ID", "Name", "Data", "Color"}},
        {"Achievements", {"Hidden", "PreEarnedDescription", "EarnedDescription", "Image", "Points", "SortingGroup"}},
    };
    return tables;
}

// The player's part of each table: its key and the columns that are
// progress. A pack that left any of these different is rolled back, whatever
// way it found (INSERT OR REPLACE removes a row without a DELETE).
//
// A row a pack adds may set only what a pack may set: its progress columns
// must hold what a new row of the game's own holds (newRow, in the order of
// the columns after the key; "*" for any value, such as a creation date).
struct ProgressColumns {
    const char* table;
    const char* columns; // the key first
    const char* newRow;  // the values of the columns after the key, separated by '\x1f', each "V<text>" or "N"
};
const ProgressColumns kProgress[] = {
    {"LevelInfo", "Filename, BestTime, TimesSecretFound, TimesPlayed, TimesFinished, NoBrakesFinishes",
     "V0\x1fV0\x1fV0\x1fV0\x1fV0\x1f"},
    {"LevelPackInfo", "PackName, Unlocked", "V0\x1f"},
    {"Achievements", "ID, PercentComplete", "V0.0\x1f"},
    {"SavedReplaysInfo", "ID, Name, LevelName, CreationDate", nullptr}, // a pack adds none
    {"CarMaterialInfo", "Filename, BuiltIn, Hidden, CreationDate, Editable", "V0\x1fV0\x1f*\x1fV1\x1f"},
    {"DatabaseInfo", "rowid, Version", nullptr},
};

// The columns that name files of ours: whatever a pack leaves in them must
// be a plain file name, or a path would be joined from it later.
struct FileNameColumn {
    const char* table;
    const char* column;
};
const FileNameColumn kFileNameColumns[] = {
    {"LevelInfo", "Filename"},          {"CarInfo", "Filename"},         {"CarMaterialInfo", "Filename"},
    {"BrushInfo", "TextureFilename"},   {"BrushInfo", "IconFilename"},   {"Achievements", "Image"},
};

// Table and key -> the row's progress values, quoted; false when a table
// could not be read.
bool progressSnapshot(sqlite3* db, std::map<std::string, std::string>& out)
{
    out.clear();
    for (const ProgressColumns& p : kProgress) {
        SQLStatement st(db, std::string("SELECT ") + p.columns + " FROM " + p.table);
        if (!st.isPrepared()) continue; // an older database without the table
        while (st.nextRow()) {
            std::string values;
            for (int c = 1; c < st.columnCount(); ++c) {
                values += (st.columnIsNull(c) ? "N" : "V" + st.columnText(c)) + '\x1f';
            }
            out[std::string(p.table) + '\x1f' + st.columnText(0)] = values;
        }
        if (st.failed()) return false;
    }
    return true;
}

// Table and column -> every value of the file-name columns.
std::set<std::string> fileNameSnapshot(sqlite3* db)
{
    std::set<std::string> out;
    for (const FileNameColumn& f : kFileNameColumns) {
        SQLStatement st(db, std::string("SELECT ") + f.column + " FROM " + f.table);
        while (st.isPrepared() && st.nextRow()) {
            if (!st.columnIsNull(0)) out.insert(std::string(f.table) + '\x1f' + f.column + '\x1f' + st.columnText(0));
        }
    }
    return out;
}

// Whether a row's progress values are those of a new row (the pattern's "*" takes any one value).
bool isNewRowValues(const std::string& values, const char* pattern)
{
    if (pattern == nullptr) return false;
    std::size_t v = 0;
    std::size_t p = 0;
    const std::string expected(pattern);
    while (p < expected.size() && v <= values.size()) {
        const std::size_t pEnd = expected.find('\x1f', p);
        const std::size_t vEnd = values.find('\x1f', v);
        if (pEnd == std::string::npos || vEnd == std::string::npos) return false;
        const std::string want = expected.substr(p, pEnd - p);
        if (want != "*" && want != values.substr(v, vEnd - v)) return false;
        p = pEnd + 1;
        v = vEnd + 1;
    }
    return p == expected.size() && v == values.size();
}

// What the pack's SQL left that it may not: a changed or missing row of
// progress, a new row with progress of its own, a file name that is not a
// plain one. Empty when it left nothing of the kind.
std::string progressFault(const std::map<std::string, std::string>& before,
                          const std::map<std::string, std::string>& after, const std::set<std::string>& namesBefore,
                          const std::set<std::string>& namesAfter)
{
    for (const auto& row : before) {
        const auto now = after.find(row.first);
        if (now == after.end() || now->second != row.second) return "it would change the player's progress";
    }
    for (const auto& row : after) {
        if (before.count(row.first) != 0) continue;
        const std::string table = row.first.substr(0, row.first.find('\x1f'));
        for (const ProgressColumns& p : kProgress) {
            if (table == p.table && !isNewRowValues(row.second, p.newRow)) {
                return "it would add a row with progress to " + table;
            }
        }
    }
    for (const std::string& name : namesAfter) {
        if (namesBefore.count(name) != 0) continue;
        const std::string value = name.substr(name.find('\x1f', name.find('\x1f') + 1) + 1);
        if (!SafePath::isPlainFileName(value)) return "{" + value + "} is not a plain file name";
    }
    return std::string();
}

std::string toLower(const char* text)
{
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

const std::set<std::string>& packFunctions()
{
    static const std::set<std::string> functions = {
        "abs",    "char",  "coalesce", "count",  "hex",    "ifnull", "iif",       "length", "lower", "ltrim",
        "max",    "min",   "nullif",   "quote",  "round",  "rtrim",  "substr",    "substring", "sum", "total",
        "avg",    "trim",  "typeof",   "unicode", "upper", "date",   "datetime", "julianday", "time", "strftime",
    };
    return functions;
}

// A pack's SQL may read anything of the progress database and write only as
// packWritableTables allows: no schema changes, triggers, views, deletes,
// other database files, connection settings, code loaded, or transaction
// control (it runs inside ours).
int packAuthorizer(void*, int action, const char* argument1, const char* argument2, const char*, const char*)
{
    switch (action) {
    case SQLITE_READ:
    case SQLITE_SELECT:
    case SQLITE_RECURSIVE:
        return SQLITE_OK;
    case SQLITE_FUNCTION:
        // Only functions whose cost follows the (capped) length of their
        // values: a pattern match or search of long texts runs for seconds
        // inside one step, where no time check can end it.
        return argument2 != nullptr && packFunctions().count(toLower(argument2)) != 0 ? SQLITE_OK : SQLITE_DENY;
    case SQLITE_INSERT:
        return argument1 != nullptr && packWritableTables().count(argument1) != 0 ? SQLITE_OK : SQLITE_DENY;
    case SQLITE_UPDATE: {
        if (argument1 == nullptr || argument2 == nullptr) return SQLITE_DENY;
        const auto table = packWritableTables().find(argument1);
        return table != packWritableTables().end() && table->second.count(argument2) != 0 ? SQLITE_OK : SQLITE_DENY;
    }
    default:
        return SQLITE_DENY;
    }
}

// One budget for all of a pack's SQL: its work and its statements.
struct PackSQLBudget {
    long stepsLeft = GameSettings::MaxPackSQLSteps;
    long statementsLeft = kMaxPackStatements;
    bool exceeded = false;

    bool over() const { return statementsLeft <= 0 || stepsLeft <= 0; }
};

// Ends a pack statement that runs past the budget's work. Called every
// kProgressSteps steps of the virtual machine.
int packProgress(void* budget)
{
    auto* b = static_cast<PackSQLBudget*>(budget);
    b->stepsLeft -= kProgressSteps;
    if (b->stepsLeft > 0) return 0;
    b->exceeded = true;
    return 1;
}

// Runs the statements one by one, each counted against the budget.
bool executeCounted(sqlite3* db, const std::string& sql, const std::string& entryName, PackSQLBudget& budget)
{
    const char* tail = sql.c_str();
    while (*tail != '\0') {
        if (budget.over()) {
            budget.exceeded = true;
            Orvane::Log::errorf("content pack {%s}: its SQL ran past its budget of %ld steps and %ld statements",
                                entryName.c_str(), GameSettings::MaxPackSQLSteps, kMaxPackStatements);
            return false;
        }
        sqlite3_stmt* statement = nullptr;
        const char* next = nullptr;
        int result = sqlite3_prepare_v2(db, tail, -1, &statement, &next);
        tail = next != nullptr ? next : tail + std::strlen(tail);
        if (result != SQLITE_OK) ProgressTransaction::preparationFailed(db, result);
        if (result == SQLITE_OK && statement != nullptr) {
            --budget.statementsLeft;
            while ((result = sqlite3_step(statement)) == SQLITE_ROW) {
            }
            // Inside the pack's transaction: a failure fails it.
            ProgressTransaction::statementEnded(db, result, sqlite3_stmt_readonly(statement) == 0, false);
            if (result == SQLITE_DONE) result = SQLITE_OK;
        }
        if (result != SQLITE_OK) {
            Orvane::Log::errorf("content pack {%s}: %s", entryName.c_str(),
                                budget.exceeded ? "its SQL ran past its budget" : sqlite3_errmsg(db));
        }
        sqlite3_finalize(statement);
        if (result != SQLITE_OK) return false;
    }
    return true;
}

// The entry's statements under the authorizer, the pack's budget and a
// memory cap; the connection's settings are put back afterwards.
bool executeGuarded(sqlite3* db, const std::string& sql, const std::string& entryName, PackSQLBudget& budget)
{
    const int oldLength = sqlite3_limit(db, SQLITE_LIMIT_LENGTH, kMaxPackSQLValue);
    const sqlite3_int64 oldHeapLimit = sqlite3_hard_heap_limit64(-1);
    sqlite3_hard_heap_limit64(sqlite3_memory_used() + kPackSQLHeapAllowance);
    sqlite3_progress_handler(db, kProgressSteps, packProgress, &budget);
    sqlite3_set_authorizer(db, packAuthorizer, nullptr);
    const bool ok = executeCounted(db, sql, entryName, budget);
    sqlite3_set_authorizer(db, nullptr, nullptr);
    sqlite3_progress_handler(db, 0, nullptr, nullptr);
    sqlite3_hard_heap_limit64(oldHeapLimit);
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, oldLength);
    return ok;
}

// All of the entry's statements or none of them, and none that changed the
// player's progress.
bool runPackSQL(const std::string& sql, const std::string& entryName, PackSQLBudget& budget)
{
    sqlite3* db = GameSettings::Database;
    if (db == nullptr) {
        Orvane::Log::errorf("content pack {%s}: no database is open", entryName.c_str());
        return false;
    }
    if (sql.find('\0') != std::string::npos) {
        Orvane::Log::errorf("content pack {%s}: not SQL text", entryName.c_str());
        return false;
    }
    std::map<std::string, std::string> before;
    if (!progressSnapshot(db, before)) return false;
    const std::set<std::string> namesBefore = fileNameSnapshot(db);
    ProgressTransaction entry(db);
    if (!entry.isOpen()) {
        Orvane::Log::errorf("content pack {%s}: the progress database takes no write", entryName.c_str());
        return false;
    }
    bool ok = executeGuarded(db, sql, entryName, budget);
    if (ok) {
        std::map<std::string, std::string> after;
        ok = progressSnapshot(db, after);
        const std::string fault = ok ? progressFault(before, after, namesBefore, fileNameSnapshot(db))
                                     : std::string("its progress could not be read back");
        if (!fault.empty()) {
            Orvane::Log::errorf("content pack {%s}: %s", entryName.c_str(), fault.c_str());
            ok = false;
        }
    }
    return ok && entry.commit();
}

// The user store and the path below it of a folder given whole; the folder
// itself when it is not in the user store.
void splitUnderUserStore(const std::string& folder, std::string& root, std::string& relativeFolder)
{
    const std::string store = GameSettings::UserStoreBasePath + "/";
    if (!GameSettings::UserStoreBasePath.empty() && folder.compare(0, store.size(), store) == 0) {
        root = GameSettings::UserStoreBasePath;
        relativeFolder = folder.substr(store.size());
    } else {
        root = folder;
        relativeFolder.clear();
    }
    if (!relativeFolder.empty() && relativeFolder.back() != '/') relativeFolder += '/';
}

// Stores bytes as folder + entryName. The path, or "" when not stored.
std::string storeIn(const std::string& folder, const std::string& entryName, const std::string& bytes)
{
    std::string root;
    std::string relativeFolder;
    splitUnderUserStore(folder, root, relativeFolder);
    return installFile(root, relativeFolder + entryName, bytes) ? folder + entryName : std::string();
}

// Copies one entry to folder + entryName.
std::string copyEntryTo(Orvane::ZipArchiveReader& zip, const std::string& entryName, const std::string& folder)
{
    std::string bytes;
    return readEntry(zip, entryName, bytes) ? storeIn(folder, entryName, bytes) : std::string();
}

bool installsContentEntry(const std::string& name)
{
    return !isMacMetadata(name) &&
           destinationFor(Orvane::StringHelper::getExtension(name)).kind != EntryKind::Ignored &&
           SafePath::isConfinedRelativePath(name);
}

bool installsSoundEntry(const std::string& name)
{
    return !isMacMetadata(name) && Orvane::StringHelper::getExtension(name) == ".wav";
}

// Which of the nine sounds a recording of this exact name is for; -1 for none.
int customSoundFor(const std::string& name)
{
    for (int i = 0; i < 9; ++i) {
        for (int n = 0; n < QuivoConstant::CustomSoundVariationCount[i]; ++n) {
            if (name == QuivoConstant::CustomSoundFilenames[i] + std::to_string(n) + ".wav") return i;
        }
    }
    return -1;
}

using EntryFilter = bool (*)(const std::string& name);
using EntryDecoder = bool (*)(const std::string& bytes, const std::string& name, const std::atomic<bool>* cancel);

// Reads and decodes the pack's entries that installs and decodes pick, into
// decoded (those that decoded), unless the pack is over the caps. False when
// the cancel flag stopped it.
bool decodeEntries(const std::string& zipPath, EntryFilter installs, EntryFilter decodes, EntryDecoder decoder,
                   const std::atomic<bool>* cancel, bool& fitsCaps, std::map<std::string, std::string>& decoded)
{
    Orvane::ZipArchiveReader zip(zipPath);
    const std::vector<std::string> names = zip.getFilenames();
    fitsCaps = packFitsCaps(zip, names, installs, zipPath);
    for (std::size_t i = 0; fitsCaps && i < names.size(); ++i) {
        if (cancel != nullptr && cancel->load()) break;
        const std::string& name = names[i];
        std::string bytes;
        if (!installs(name) || !decodes(name) || decoded.count(name) != 0 || !readEntry(zip, name, bytes)) continue;
        if (decoder(bytes, name, cancel)) decoded.emplace(name, std::move(bytes));
    }
    return cancel == nullptr || !cancel->load();
}

bool isPictureEntry(const std::string& name)
{
    return destinationFor(Orvane::StringHelper::getExtension(name)).kind == EntryKind::Skin;
}

bool isRecordingEntry(const std::string& name)
{
    return customSoundFor(name) >= 0;
}

} // namespace

std::string GameSettings::_copyZipFileTo(Orvane::ZipArchiveReader& zip, std::string entryName, std::string folder)
{
    return copyEntryTo(zip, entryName, folder);
}

std::optional<GameSettings::CheckedPack> GameSettings::_checkPack(CheckedPack::Kind kind, const std::string& zipPath,
                                                                  const std::atomic<bool>* cancel)
{
    const bool sounds = kind == CheckedPack::Kind::Sounds;
    CheckedPack pack(kind, zipPath);
    if (!decodeEntries(zipPath, sounds ? installsSoundEntry : installsContentEntry,
                       sounds ? isRecordingEntry : isPictureEntry, sounds ? isRecording : isPicture, cancel,
                       pack.mFitsCaps, pack.mDecoded)) {
        return std::nullopt;
    }
    return pack;
}

std::optional<GameSettings::CheckedPack> GameSettings::checkContentPack(const std::string& zipPath,
                                                                        const std::atomic<bool>* cancel)
{
    return _checkPack(CheckedPack::Kind::Content, zipPath, cancel);
}

std::optional<GameSettings::CheckedPack> GameSettings::checkCustomSoundPack(const std::string& zipPath,
                                                                            const std::atomic<bool>* cancel)
{
    return _checkPack(CheckedPack::Kind::Sounds, zipPath, cancel);
}

int GameSettings::applyContentPack(const std::string& zipPath)
{
    const std::optional<CheckedPack> pack = checkContentPack(zipPath, nullptr);
    return pack ? applyContentPack(*pack) : 0;
}

int GameSettings::applyCustomSoundPack(const std::string& zipPath)
{
    const std::optional<CheckedPack> pack = checkCustomSoundPack(zipPath, nullptr);
    return pack ? applyCustomSoundPack(*pack) : 0;
}

int GameSettings::applyContentPack(const CheckedPack& pack)
{
    const std::string& zipPath = pack.mZipPath;
    Orvane::ZipArchiveReader zip(zipPath);
    const std::vector<std::string> names = zip.getFilenames();
    // The check said so already when the pack is over the caps.
    if (pack.mKind != CheckedPack::Kind::Content || !pack.mFitsCaps ||
        !packFitsCaps(zip, names, installsContentEntry, zipPath)) {
        return 0;
    }

    // The SQL entries first, all under one budget and inside one savepoint:
    // a pack whose SQL runs past the budget is refused whole, its other
    // entries too, with nothing applied.
    std::set<std::string> sqlDone;
    if (Database != nullptr) {
        PackSQLBudget budget;
        ProgressTransaction all(Database);
        if (!all.isOpen()) {
            Orvane::Log::errorf("content pack {%s}: the progress database takes no write; nothing installed",
                                zipPath.c_str());
            return 0;
        }
        for (const std::string& name : names) {
            if (!installsContentEntry(name) ||
                destinationFor(Orvane::StringHelper::getExtension(name)).kind != EntryKind::SQL) {
                continue;
            }
            std::string sql;
            if (readEntry(zip, name, sql) && runPackSQL(sql, name, budget)) sqlDone.insert(name);
            if (budget.exceeded) break;
        }
        if (budget.exceeded) {
            all.rollback();
            Orvane::Log::errorf("content pack {%s}: its SQL ran past its budget; nothing installed", zipPath.c_str());
            return 0;
        }
        if (!all.commit()) {
            Orvane::Log::errorf("content pack {%s}: its SQL could not be stored; nothing installed", zipPath.c_str());
            return 0;
        }
    }

    int installed = 0;
    for (const std::string& name : names) {
        if (isMacMetadata(name)) continue;
        const Destination destination = destinationFor(Orvane::StringHelper::getExtension(name));
        if (destination.kind == EntryKind::Ignored) continue;
        if (!SafePath::isConfinedRelativePath(name)) {
            Orvane::Log::errorf("content pack entry {%s} is not a plain relative path; refused", name.c_str());
            continue;
        }

        const std::string folder = UserStoreBasePath + "/" + destination.folder + "/";
        bool done = false;
        switch (destination.kind) {
        case EntryKind::Copied:
            done = !copyEntryTo(zip, name, folder).empty();
            break;
        case EntryKind::Skin: {
            // Decoded by the check; those that did not decode are not there.
            const auto picture = pack.mDecoded.find(name);
            done = picture != pack.mDecoded.end() && !storeIn(folder, name, picture->second).empty();
            break;
        }
        case EntryKind::Script: {
            // Loaded as texts only: text-table cells are never used as formats.
            const std::string path = copyEntryTo(zip, name, folder);
            if (!path.empty()) {
                std::vector<Orvane::Language> languages;
                Orvane::TextManager::getAvailableLanguages(languages);
                done = Orvane::TextManager::loadScriptFromTSV(path, languages);
            }
            break;
        }
        case EntryKind::SQL:
            if (Database == nullptr) Orvane::Log::errorf("content pack {%s}: no database is open", name.c_str());
            done = sqlDone.count(name) != 0;
            break;
        case EntryKind::Ignored:
            break;
        }
        if (done) {
            ++installed;
        } else {
            Orvane::Log::errorf("content pack entry {%s} was not installed", name.c_str());
        }
    }
    return installed;
}

int GameSettings::applyCustomSoundPack(const CheckedPack& pack)
{
    const std::string& zipPath = pack.mZipPath;
    Orvane::ZipArchiveReader zip(zipPath);
    const std::vector<std::string> names = zip.getFilenames();
    if (pack.mKind != CheckedPack::Kind::Sounds || !pack.mFitsCaps ||
        !packFitsCaps(zip, names, installsSoundEntry, zipPath)) {
        return 0;
    }

    int installed = 0;
    for (const std::string& name : names) {
        if (!installsSoundEntry(name)) continue;
        std::string line = " --> testing WAV file [" + name + "] for a match...";
        const int sound = customSoundFor(name);
        if (sound >= 0) {
            line += "match with [" + name + "]!";
            // Only exact top-level names match, so the name is a plain file
            // name. A recording replaces the player's only once it decoded.
            const auto recording = pack.mDecoded.find(name);
            if (recording == pack.mDecoded.end() ||
                storeIn(UserStoreBasePath + "/CustomSounds/", name, recording->second).empty()) {
                line += " not installed";
            } else {
                setCustomizableSoundSetting(QuivoConstant::CustomizableSounds[sound], true);
                loadCustomizableSounds(sound);
                ++installed;
            }
        }
        Orvane::Log::info(line);
    }
    if (installed > 0) saveSettings();
    return installed;
}

bool GameSettings::addCarMaterial(const void* data, unsigned int size, std::string name, bool editable, bool select)
{
    std::string bytes;  // empty, and so refused, when over the cap
    if (data != nullptr && size <= MaxPackEntrySize) bytes.assign(static_cast<const char*>(data), size);
    const std::optional<CheckedCarMaterial> picture = checkCarMaterial(std::move(bytes), name, nullptr);
    return picture && addCarMaterial(*picture, std::move(name), editable, select);
}

std::optional<GameSettings::CheckedCarMaterial> GameSettings::checkCarMaterial(std::string bytes,
                                                                               const std::string& name,
                                                                               const std::atomic<bool>* cancel)
{
    if (bytes.empty() || bytes.size() > MaxPackEntrySize) {
        Orvane::Log::errorf("the skin {%s} has no usable data; not stored", name.c_str());
        return std::nullopt;
    }
    if (!isPicture(bytes, name, cancel)) return std::nullopt;
    return CheckedCarMaterial(std::move(bytes));
}

bool GameSettings::addCarMaterial(const CheckedCarMaterial& picture, std::string name, bool editable, bool select)
{
    if (!SafePath::isPlainFileName(name)) {
        Orvane::Log::errorf("{%s} is not a plain file name; the skin is not stored", name.c_str());
        return false;
    }
    if (!installFile(UserStoreBasePath, "Materials/" + name, picture.bytes())) {
        Orvane::Log::errorf("the skin {%s} was not stored", name.c_str());
        return false;
    }

    using QuivoConstant::CarMaterialInfoFieldNames;
    // Filename, BuiltIn, Hidden, CreationDate, Editable
    SQLStatement st(Database, "INSERT OR IGNORE INTO CarMaterialInfo ( " + CarMaterialInfoFieldNames[2] + ", " +
                                  CarMaterialInfoFieldNames[0] + ", " + CarMaterialInfoFieldNames[1] + ", " +
                                  CarMaterialInfoFieldNames[4] + ", " + CarMaterialInfoFieldNames[3] +
                                  ") VALUES ( 0, ?, 0, ?, CURRENT_TIMESTAMP)",
                    name, editable ? 1 : 0);
    bool recorded = false;
    if (st.isPrepared()) {
        recorded = st.run();
        Orvane::Log::infof("result [%d]", st.getLastResult());
    } else {
        st.printError();
    }

    if (select) {
        SelectedMaterial = MaterialInfo(name, false, editable);
        // The chooser lives above this library; the shell hands its maker over at start-up.
        if (sCarChooserMaker) Orvane::ScreenManager::replaceAllScreens(sCarChooserMaker());
    }
    return recorded;
}

void GameSettings::setCarChooserMaker(std::function<Orvane::GameScreen*()> maker)
{
    sCarChooserMaker = std::move(maker);
}

} // namespace Plonko
