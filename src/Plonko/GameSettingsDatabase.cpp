// The progress database: open, close, version, scripts, row counts, and
// bringing the user's copy up to the seed's version at start-up.
#include "Plonko/GameSettings.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Orvane/IO/BinaryOutputFile.h"
#include "Orvane/IO/FileHelper.h"
#include "Orvane/IO/Log.h"
#include "Plonko/DatabaseCompanions.h"
#include "Plonko/LongPathVfs.h"
#include "Plonko/ProgressTransaction.h"
#include "Plonko/SQLStatement.h"
#include "Plonko/SavedReplayFiles.h"
#include "Plonko/UntoldSalvage.h"
#include "Plonko/UserConfiguration.h"

namespace Plonko {

namespace {

const char* const kDatabaseFile = "Zq3.db";

// How long a statement waits for a database another program holds (a
// database browser's or a backup tool's write, another copy of the game
// committing) before it gives up. A few seconds only: the frame loop stands
// still while it waits.
constexpr std::chrono::milliseconds kHeldWait{3000};
// The longest wait the configuration may ask for ("held_database_wait").
constexpr double kLongestHeldWaitSeconds = 3600.0;

// The wait for a held database, on every connection the game opens on it.
struct HeldWait {
    std::chrono::steady_clock::time_point began;
    std::chrono::milliseconds limit = kHeldWait;
    bool gaveUp = false;
    // A wait that runs out, and a write the database refuses, is told to the
    // player (progressNotSaved); not while the start sorts the database out,
    // which tells of it in its own alert.
    bool tell = true;
};

HeldWait& heldWait()
{
    static HeldWait wait;
    return wait;
}

// The configuration's "held_database_wait" (seconds: for a program known to
// hold the database longer, or a test that lets it go during the wait),
// else the few seconds of kHeldWait. The wait is counted in whole
// milliseconds: less than one would be no wait at all, as 0 would.
// A number of seconds as a person writes one ("2", "0.5", ".25"), blanks
// around it allowed, read the same from the settings file and the
// environment; NaN for anything else (a sign, an exponent, hex, words).
double plainSeconds(const std::string& value)
{
    const std::string::size_type first = value.find_first_not_of(" \t");
    const std::string::size_type last = value.find_last_not_of(" \t");
    if (first == std::string::npos) return std::nan("");
    const std::string number = value.substr(first, last - first + 1);
    const std::string::size_type point = number.find('.');
    const auto digits = [](const std::string& part) {
        return std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    const std::string whole = number.substr(0, point);
    const std::string fraction = point == std::string::npos ? std::string() : number.substr(point + 1);
    if (!digits(whole) || !digits(fraction) || whole.size() + fraction.size() == 0) return std::nan("");
    // Whatever the locale's decimal point.
    double seconds = 0.0;
    std::from_chars(number.data(), number.data() + number.size(), seconds, std::chars_format::fixed);
    return seconds;
}

std::chrono::milliseconds heldWaitLimit()
{
    std::string value;
    if (!UserConfiguration::getValue(GameSettings::UserStoreBasePath, "held_database_wait", value)) return kHeldWait;
    const double seconds = plainSeconds(value);
    const double milliseconds = seconds * 1000.0;
    if (!(milliseconds >= 1.0 && seconds <= kLongestHeldWaitSeconds)) {
        Orvane::Log::warningf("held_database_wait = %s is no number of seconds from 0.001 up to %.0f; the wait is "
                              "%lld ms",
                              value.c_str(), kLongestHeldWaitSeconds, static_cast<long long>(kHeldWait.count()));
        return kHeldWait;
    }
    return std::chrono::milliseconds(static_cast<long long>(milliseconds));
}

// Why SQLite could not open the file of the last openDatabase at all, in the
// system's words; "" when it opened, or was refused before SQLite tried.
std::string& openRefusal()
{
    static std::string why;
    return why;
}

// SQLite's busy handler: true (1) to try again. A lock that outlasted a whole
// wait is taken to be held on until the database takes a write again (or a
// connection is made anew): every statement that meets a lock till then
// fails at once, so that one lock stands the game still for one wait, not
// for one a statement (a finish writes several, and the level end's screens
// read after it).
int waitWhileHeld(void* connection, int tries)
{
    HeldWait& wait = heldWait();
    const auto now = std::chrono::steady_clock::now();
    const char* path = sqlite3_db_filename(static_cast<sqlite3*>(connection), "main");
    if (tries == 0) {
        if (wait.gaveUp) return 0;
        wait.began = now;
        wait.limit = heldWaitLimit();
        Orvane::Log::infof("the progress database {%s} is held by another program: waiting for it", path);
    }
    if (now - wait.began >= wait.limit) {
        wait.gaveUp = true;
        Orvane::Log::warningf("the progress database {%s} is still held by another program after %lld ms", path,
                              static_cast<long long>(wait.limit.count()));
        // A read that runs out too: the save it is part of cannot be made.
        GameSettings::progressNotSaved(static_cast<sqlite3*>(connection), SQLITE_BUSY, 0);
        return 0;
    }
    sqlite3_sleep(std::min(5 * (tries + 1), 50));
    return 1;
}

void waitWhenHeld(sqlite3* db)
{
    sqlite3_busy_handler(db, &waitWhileHeld, db);
}

// While it lives, a wait that runs out or a refused write is the start's to tell.
class QuietWaits {
public:
    QuietWaits() : mTold(heldWait().tell) { heldWait().tell = false; }
    ~QuietWaits() { heldWait().tell = mTold; }
    QuietWaits(const QuietWaits&) = delete;
    QuietWaits& operator=(const QuietWaits&) = delete;

private:
    bool mTold;
};

// Another program's lock, not damage: the file is whole and the player's.
bool isHeld(int result)
{
    return (result & 0xff) == SQLITE_BUSY || (result & 0xff) == SQLITE_LOCKED;
}

// A script runs inside our own savepoint, so it may not end or nest
// transactions: one script is all applied or not at all.
int scriptAuthorizer(void*, int action, const char*, const char*, const char*, const char*)
{
    return action == SQLITE_TRANSACTION || action == SQLITE_SAVEPOINT ? SQLITE_DENY : SQLITE_OK;
}

// SQLite's result code of the statements, the failure logged.
int resultOf(sqlite3* db, const std::string& sql)
{
    char* error = nullptr;
    const int result = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    if (result != SQLITE_OK) Orvane::Log::errorf("%s", error != nullptr ? error : sqlite3_errstr(result));
    sqlite3_free(error);
    return result;
}

bool execute(sqlite3* db, const std::string& sql)
{
    return resultOf(db, sql) == SQLITE_OK;
}

// The seed becomes the user's copy whole or not at all
// (FileHelper::replaceWholeFile), writable by its owner whatever the bundle's
// permissions.
bool copySeed(const std::string& seed, const std::string& user)
{
    std::string bytes;
    return Orvane::FileHelper::readWholeFile(seed, bytes) && Orvane::FileHelper::replaceWholeFile(user, bytes);
}

// The name a database is made anew under, beside the file it is to replace:
// a name of the game's own, freed before it is made (what a start cut short
// left there is never the player's), that takes the file's place only once
// the new database is whole on the disk.
const char* const kMadeAnewSuffix = ".new";

// A start cut short at each step of making the database anew, for the tests
// that hold every moment of it whole: PLONKO3_STOP_AT_SALVAGE_STEP=N in the
// environment ends the game at once, as a crash or a power cut would
// (SIGKILL), as it reaches the Nth step. Every step is logged.
void salvageStep(const char* what)
{
    static int step = 0;
    static const char* const stopAt = std::getenv("PLONKO3_STOP_AT_SALVAGE_STEP");
    ++step;
    Orvane::Log::debugf("making the progress database anew, step %d: %s", step, what);
    if (stopAt != nullptr && std::atoi(stopAt) == step) ::raise(SIGKILL);
}

// Keeps what stands in the place of the player's copy that cannot be used
// whole under a backup name beside it, with the files SQLite kept beside
// it; the player's data is never deleted. It stays where it is (a second
// name is made), to be replaced by the new database in one rename, so that
// a start cut short at any moment leaves either it or the new one there. A
// folder in its place, which holds no rows, is moved aside instead. The
// backup's path, or "".
std::string keepAside(const std::string& real)
{
    struct stat st {};
    const bool folder = ::lstat(real.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    const std::string backup =
        folder ? GameSettings::_moveAside(real) : Orvane::FileHelper::keepCopyAside(real);
    if (backup.empty()) {
        Orvane::Log::errorf("could not keep the progress database {%s} aside", real.c_str());
        return backup;
    }
    for (const std::string& suffix : DatabaseCompanions::suffixes()) {
        const std::string companion = real + suffix;
        if (Orvane::FileHelper::entryExists(companion)) std::rename(companion.c_str(), (backup + suffix).c_str());
    }
    Orvane::Log::warningf("the progress database {%s} could not be used; it is kept as {%s}", real.c_str(),
                          backup.c_str());
    return backup;
}

// The most the game adds to the database's name where the file really lies:
// one of SQLite's files beside it kept aside, stamped (or the database kept
// aside, its companions with it), the temporary it is made through, or the
// database made anew beside it, made through a temporary of its own.
std::size_t longestBesideDatabase()
{
    std::size_t longest = Orvane::BinaryOutputFile::longestEnding();
    for (const std::string& suffix : DatabaseCompanions::suffixes()) {
        longest = std::max(longest, suffix.size() + Orvane::FileHelper::kLongestAsideSuffix);
    }
    return std::max(longest, std::strlen(kMadeAnewSuffix) + Orvane::BinaryOutputFile::longestEnding());
}

// Where the entry at the path lies (a link itself, not what it leads to):
// the links in the folders above it resolved. "" with tooLong set when that
// is longer than the system takes a path; the fallback when the entry is ""
// or its folder cannot be resolved.
std::string realEntryPath(const std::string& entry, const std::string& fallback, bool& tooLong)
{
    tooLong = false;
    const std::string::size_type slash = entry.find_last_of('/');
    if (entry.empty() || slash == std::string::npos) return fallback;
    char* folder = ::realpath(slash == 0 ? "/" : entry.substr(0, slash).c_str(), nullptr);
    if (folder == nullptr) {
        tooLong = errno == ENAMETOOLONG;
        return tooLong ? std::string() : fallback;
    }
    std::string real = folder;
    std::free(folder);
    return (real == "/" ? std::string() : real) + entry.substr(slash);
}

// Where the file at the path (a link the player keeps, or the file itself)
// really lies: the links to it and in the folders above it resolved. ""
// with tooLong set when that is longer than the system takes a path; the
// path itself when its folder cannot be resolved (SQLite then says why).
std::string realPathOf(const std::string& path, bool& tooLong)
{
    return realEntryPath(Orvane::FileHelper::linkTarget(path), path, tooLong);
}

// SQLite opens a database with a blocking call: a FIFO in its place would
// hold the start in open() for good. A database that is there but not a
// regular file is refused (and so takes a damaged database's way); one the
// player may not read is a regular file all the same, for SQLite to refuse
// with the system's reason.
bool databaseFileCanBeOpened(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return true;
    if (!S_ISREG(st.st_mode)) {
        Orvane::Log::errorf("the database {%s} is not a regular file", path.c_str());
        return false;
    }
    return true;
}

// The file of the connection's database; "" for one in memory.
std::string fileOf(sqlite3* db)
{
    const char* file = sqlite3_db_filename(db, "main");
    return file != nullptr ? file : "";
}

std::string quoted(const std::string& identifier)
{
    std::string out = "\"";
    for (char c : identifier) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

std::vector<std::string> columnsOf(sqlite3* db, const std::string& schema, const std::string& table)
{
    std::vector<std::string> columns;
    SQLStatement st(db, "SELECT name FROM pragma_table_info(?, ?)", table, schema);
    while (st.nextRow()) columns.push_back(st.columnText(0));
    return columns;
}

// The database's own table, which the seed's version fills: never carried.
const char* const kVersionTable = "DatabaseInfo";

// The tables of the database attached under that name ("main", "kept"), in
// the order they were made, SQLite's own left out; false when its schema
// cannot be read.
bool tablesOf(sqlite3* db, const std::string& schema, std::vector<std::string>& tables)
{
    tables.clear();
    SQLStatement st(db, "SELECT name FROM " + quoted(schema) +
                            ".sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite!_%' ESCAPE '!' "
                            "ORDER BY rowid");
    while (st.nextRow()) tables.push_back(st.columnText(0));
    return !st.failed();
}

// What of the player's copy did not come along, table by table.
using Losses = std::vector<GameSettings::LostRows>;

void noteLoss(Losses& losses, const std::string& table, bool all)
{
    for (GameSettings::LostRows& lost : losses) {
        if (lost.table != table) continue;
        lost.all = lost.all || all;
        return;
    }
    losses.push_back({table, all});
}

// The tables whose rows hold the player's progress beside the game's
// content: a row the new database has too (a bundled level) takes the
// progress columns of the player's row by its key. Every other row of
// every table that the new database lacks comes whole.
struct CarriedTable {
    const char* table;
    const char* key;
    std::vector<std::string> progress;
};

// The salvage's names are the game's own: whatever stands there goes (a
// folder is kept aside). False when something stays.
bool removeSalvage(const std::string& path)
{
    const bool journalGone = Orvane::FileHelper::freeOwnName(path + "-journal");
    return Orvane::FileHelper::freeOwnName(path) && journalGone;
}

const std::vector<CarriedTable>& carriedTables()
{
    static const std::vector<CarriedTable> tables = {
        {"LevelInfo", "Filename", {"BestTime", "TimesSecretFound", "TimesPlayed", "TimesFinished", "NoBrakesFinishes"}},
        {"LevelPackInfo", "PackName", {"Unlocked"}},
        {"Achievements", "ID", {"PercentComplete"}},
        {"SavedReplaysInfo", "ID", {}},
        {"CarMaterialInfo", "Filename", {}},
    };
    return tables;
}

// A seek into a table of the player's copy for its first row from a rowid
// on: that row's rowid, no row past it, a damaged page met on the way, or
// another program's lock.
enum class Seek { Row, End, Unreadable, Held };

Seek seekRow(sqlite3* db, const std::string& quotedTable, std::int64_t from, std::int64_t& rowid)
{
    SQLStatement st(db, "SELECT rowid FROM main." + quotedTable + " WHERE rowid >= ? ORDER BY rowid LIMIT 1", from);
    // Most seeks past damage meet it: the table's loss is told once, whole.
    st.quiet();
    if (st.nextRow()) {
        rowid = st.columnInt64(0);
        return Seek::Row;
    }
    if (!st.failed()) return Seek::End;
    return isHeld(st.getLastResult()) ? Seek::Held : Seek::Unreadable;
}

// at + step, false past the largest rowid.
bool stepAhead(std::int64_t at, std::uint64_t step, std::int64_t& out)
{
    const std::uint64_t room = static_cast<std::uint64_t>(INT64_MAX) - static_cast<std::uint64_t>(at);
    if (step > room) return false;
    out = static_cast<std::int64_t>(static_cast<std::uint64_t>(at) + step);
    return true;
}

// Where reading a table goes on past damaged pages that a seek from `bad`
// meets. A seek descends by the keys of the pages above the leaves: one that
// lands in a damaged leaf fails, and the first that lands past it reads. So
// seeks go ever further from `bad` (from 1 on, where rowids begin, when it
// lies before) until one reads, and then back, by halves, to the least that
// does. What that skips over was on the damaged pages (a readable leaf
// between two damaged stretches that the halving steps over is lost with
// them). End when nothing past the damage reads.
Seek seekPastDamage(sqlite3* db, const std::string& quotedTable, std::int64_t bad, std::int64_t& row)
{
    std::int64_t good = 0;
    Seek found = Seek::Unreadable;
    for (std::uint64_t step = 1; found == Seek::Unreadable; step *= 2) {
        std::int64_t at = 1;
        if (bad >= 1 && !stepAhead(bad, step, at)) return Seek::End;
        found = seekRow(db, quotedTable, at, row);
        if (found == Seek::Held) return found;
        if (found == Seek::Unreadable) bad = at;
        else good = at;
    }
    while (static_cast<std::uint64_t>(good) - static_cast<std::uint64_t>(bad) > 1) {
        const std::int64_t middle =
            static_cast<std::int64_t>(static_cast<std::uint64_t>(bad) +
                                      (static_cast<std::uint64_t>(good) - static_cast<std::uint64_t>(bad)) / 2);
        std::int64_t at = 0;
        const Seek seek = seekRow(db, quotedTable, middle, at);
        if (seek == Seek::Held) return seek;
        if (seek == Seek::Unreadable) {
            bad = middle;
        } else {
            good = middle;
            found = seek;
            row = at;
        }
    }
    return found;
}

// Copies what still reads of one table of the player's copy into the same
// table of the salvage, row by row and with its rowids, so that a damaged
// page costs its own rows only: the rows before and after it come. A table
// whose rows cannot be told apart by rowid is copied whole or not at all.
// What could not be read is noted; held is set when another program held
// the copy.
void salvageTable(sqlite3* db, const std::string& tableName, const std::string& playersPath, Losses& losses,
                  bool& held)
{
    const std::string table = quoted(tableName);
    std::string list;
    for (const std::string& c : columnsOf(db, "main", tableName)) list += (list.empty() ? "" : ", ") + quoted(c);
    if (list.empty() || !execute(db, "CREATE TABLE salvage." + table + " (" + list + ")")) {
        held = isHeld(sqlite3_errcode(db));
        if (!held) noteLoss(losses, tableName, true);
        return;
    }
    std::vector<std::int64_t> rows;
    bool damaged = false;
    for (std::int64_t from = INT64_MIN;;) {
        SQLStatement scan(db, "SELECT rowid FROM main." + table + " WHERE rowid >= ? ORDER BY rowid", from);
        if (!scan.isPrepared()) {
            // No rowid (a table made WITHOUT ROWID): all of it or nothing.
            if (execute(db, "INSERT INTO salvage." + table + " SELECT " + list + " FROM main." + table)) return;
            held = isHeld(sqlite3_errcode(db));
            if (!held) noteLoss(losses, tableName, true);
            return;
        }
        const std::size_t before = rows.size();
        while (scan.nextRow()) rows.push_back(scan.columnInt64(0));
        if (!scan.failed()) break;
        if (isHeld(scan.getLastResult())) {
            held = true;
            return;
        }
        damaged = true;
        if (rows.size() > before && rows.back() == INT64_MAX) break;
        std::int64_t next = 0;
        const Seek seek = seekPastDamage(db, table, rows.size() > before ? rows.back() + 1 : from, next);
        if (seek == Seek::Held) {
            held = true;
            return;
        }
        if (seek == Seek::End) break;
        from = next;
    }
    std::size_t unread = 0;
    for (const std::int64_t row : rows) {
        SQLStatement copy(db,
                          "INSERT INTO salvage." + table + " (rowid, " + list + ") SELECT rowid, " + list +
                              " FROM main." + table + " WHERE rowid = ?",
                          row);
        if (copy.run()) continue;
        if (isHeld(copy.getLastResult())) {
            held = true;
            return;
        }
        ++unread;
    }
    if (!damaged && unread == 0) return;
    Orvane::Log::errorf("the player's %s could not all be read from {%s}: %zu rows read, %zu of them whole; the "
                        "rest is lost",
                        tableName.c_str(), playersPath.c_str(), rows.size(), rows.size() - unread);
    noteLoss(losses, tableName, rows.size() == unread);
}

// Copies every row of the player's copy that still reads, of every table,
// into a database file of its own beside it (see salvageTable). Read
// through a connection of its own, so a damaged page never touches the
// fresh database's transaction. The copy's path, or "" when nothing could
// be read; held is set when another program held the player's copy past
// the wait (then nothing is kept of the salvage); what could not be read is
// noted in losses.
std::string salvageReadableTables(const std::string& playersPath, bool& held, Losses& losses)
{
    held = false;
    // Beside the player's copy, under a name no backup has.
    const std::string salvage = playersPath.substr(0, playersPath.rfind('/') + 1) + "progress-salvage.db";
    if (!removeSalvage(salvage)) return std::string();
    sqlite3* players = nullptr;
    // Opened to write (and create) only because the copy attached to it is
    // made new; nothing is written to the player's copy, which is there.
    std::string why;
    if (!Orvane::FileHelper::fileExists(playersPath) || !databaseFileCanBeOpened(playersPath) ||
        sqlite3_open_v2(playersPath.c_str(), &players, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        LongPathVfs::name()) != SQLITE_OK ||
        !DatabaseCompanions::keepAsideStrangers(fileOf(players), why)) {
        sqlite3_close(players);
        return std::string();
    }
    waitWhenHeld(players);
    bool attached = false;
    {
        SQLStatement attach(players, "ATTACH DATABASE ? AS salvage", salvage);
        attached = attach.run();
    }
    std::vector<std::string> tables;
    bool read = false;
    if (attached) {
        // A scratch copy, made anew at every salvage: no wait for the disk.
        execute(players, "PRAGMA salvage.journal_mode = MEMORY");
        execute(players, "PRAGMA salvage.synchronous = OFF");
        // A copy another program reads or writes is not the start's to move
        // aside: it is had to itself once first (one whose file cannot be
        // locked to write, being read-only, is read all the same).
        const int began = sqlite3_exec(players, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
        held = isHeld(began);
        if (began == SQLITE_OK) execute(players, "COMMIT");
        read = !held && tablesOf(players, "main", tables);
        if (!read) {
            held = held || isHeld(sqlite3_errcode(players));
            if (!held) Orvane::Log::errorf("nothing of {%s} can be read", playersPath.c_str());
        }
        for (const std::string& table : tables) {
            if (held) break;
            if (table == kVersionTable) continue;
            salvageStep("a table of the player's copy read");
            salvageTable(players, table, playersPath, losses, held);
        }
        execute(players, "DETACH DATABASE salvage");
    }
    sqlite3_close(players);
    if (held || !read) removeSalvage(salvage);
    return read && !held ? salvage : std::string();
}

// One statement in a savepoint of its own: its failure costs only what it
// writes, not the transaction around it.
template <class... Values>
bool runAlone(sqlite3* db, const std::string& sql, const Values&... values)
{
    ProgressTransaction alone(db);
    SQLStatement st(db, sql, values...);
    return alone.isOpen() && st.run() && alone.commit();
}

// The single column of a table's primary key in the new database; "" for
// none.
std::string primaryKeyOf(sqlite3* db, const std::string& table)
{
    SQLStatement st(db, "SELECT name, (SELECT count(*) FROM pragma_table_info(?1) WHERE pk > 0) "
                        "FROM pragma_table_info(?1) WHERE pk = 1",
                    table);
    return st.nextRow() && st.columnInt(1) == 1 ? st.columnText(0) : std::string();
}

// Carries the rows of one table of the kept copy (attached as "kept") into
// the new database: the progress columns of a row both have, by key (see
// CarriedTable), and every row the new one lacks, column by column where
// the names agree. A table without a key lacks a row when it holds fewer
// rows equal to it in every such column than the kept copy does. A row that
// does not fit the new table (a value it refuses) is left out, the rest
// come; what was left out is noted.
void carryTable(sqlite3* db, const std::string& tableName, Losses& losses)
{
    const std::string table = quoted(tableName);
    {
        SQLStatement any(db, "SELECT 1 FROM kept." + table + " LIMIT 1");
        if (!any.nextRow()) return;
    }
    const std::vector<std::string> fresh = columnsOf(db, "main", tableName);
    const std::vector<std::string> kept = columnsOf(db, "kept", tableName);
    if (fresh.empty()) {
        Orvane::Log::warningf("the player's %s was not carried: the new database has no such table",
                              tableName.c_str());
        noteLoss(losses, tableName, true);
        return;
    }
    std::vector<std::string> common;
    for (const std::string& c : fresh) {
        if (std::find(kept.begin(), kept.end(), c) != kept.end()) common.push_back(c);
    }
    for (const std::string& c : kept) {
        if (std::find(fresh.begin(), fresh.end(), c) != fresh.end()) continue;
        Orvane::Log::warningf("column %s of %s was not carried: the new database has none", c.c_str(),
                              tableName.c_str());
        SQLStatement value(db, "SELECT 1 FROM kept." + table + " WHERE " + quoted(c) + " IS NOT NULL LIMIT 1");
        if (value.nextRow()) noteLoss(losses, tableName, false);
    }
    const auto known = std::find_if(carriedTables().begin(), carriedTables().end(),
                                    [&tableName](const CarriedTable& t) { return tableName == t.table; });
    const std::string key = known != carriedTables().end() ? known->key : primaryKeyOf(db, tableName);
    if (!key.empty() && std::find(common.begin(), common.end(), key) == common.end()) {
        Orvane::Log::warningf("%s was not carried: its key is missing", tableName.c_str());
        noteLoss(losses, tableName, true);
        return;
    }
    std::string list;
    // A row of the new table (m), and one of the kept copy (o), equal to the kept row k.
    std::string sameInNew;
    std::string sameInKept;
    for (const std::string& c : common) {
        list += (list.empty() ? "" : ", ") + quoted(c);
        sameInNew += " AND m." + quoted(c) + " IS k." + quoted(c);
        sameInKept += " AND o." + quoted(c) + " IS k." + quoted(c);
    }

    ProgressTransaction carry(db);
    bool left = !carry.isOpen();
    if (known != carriedTables().end()) {
        std::string set;
        for (const std::string& c : known->progress) {
            if (std::find(common.begin(), common.end(), c) == common.end()) continue;
            set += (set.empty() ? "" : ", ") + quoted(c) + " = k." + quoted(c);
        }
        if (!set.empty()) {
            left = !runAlone(db, "UPDATE main." + table + " SET " + set + " FROM kept." + table + " AS k WHERE k." +
                                     quoted(key) + " = main." + table + "." + quoted(key)) ||
                   left;
        }
    }
    // The kept rows the new table lacks, in their order.
    std::string lacking = "SELECT rowid FROM kept." + table + " AS k";
    if (!key.empty()) {
        lacking += " WHERE NOT EXISTS (SELECT 1 FROM main." + table + " AS m WHERE m." + quoted(key) + " IS k." +
                   quoted(key) + ")";
    }
    std::vector<std::int64_t> rows;
    {
        SQLStatement st(db, lacking + " ORDER BY rowid");
        while (st.nextRow()) rows.push_back(st.columnInt64(0));
        left = st.failed() || left;
    }
    std::string insert = "INSERT INTO main." + table + " (" + list + ") SELECT " + list + " FROM kept." + table +
                         " AS k WHERE k.rowid = ?";
    if (key.empty()) {
        insert += " AND (SELECT count(*) FROM kept." + table + " AS o WHERE o.rowid <= k.rowid" + sameInKept +
                  ") > (SELECT count(*) FROM main." + table + " AS m WHERE 1" + sameInNew + ")";
    }
    for (const std::int64_t row : rows) {
        if (!runAlone(db, insert, row)) left = true;
    }
    if (!carry.commit()) {
        Orvane::Log::errorf("the player's %s could not be carried into the new database", tableName.c_str());
        noteLoss(losses, tableName, true);
    } else if (left) {
        Orvane::Log::errorf("some of the player's %s could not be carried into the new database", tableName.c_str());
        noteLoss(losses, tableName, false);
    }
}

// Carries every row of the kept copy's tables into the fresh database open
// as GameSettings::Database (see carryTable); false when the copy could not
// be read at all.
bool carryRows(const std::string& keptPath, Losses& losses)
{
    sqlite3* db = GameSettings::Database;
    {
        SQLStatement attach(db, "ATTACH DATABASE ? AS kept", keptPath);
        if (!attach.run()) {
            Orvane::Log::errorf("what was kept in {%s} could not be read; none of it was carried", keptPath.c_str());
            return false;
        }
    }
    std::vector<std::string> tables;
    const bool read = tablesOf(db, "kept", tables);
    for (const std::string& table : tables) {
        if (table == kVersionTable) continue;
        salvageStep("a table carried into the new database");
        carryTable(db, table, losses);
    }
    execute(db, "DETACH DATABASE kept");
    return read;
}

// Frees the names of a database to be made anew and of its journal: what a
// start cut short left there goes. A folder at the journal's name is left
// (kept aside, its name would lie deeper than the rule the database is held
// to allows): the database is not made anew while it stands. False when
// something stays.
bool freeMadeAnewNames(const std::string& fresh)
{
    const std::string journal = fresh + "-journal";
    struct stat st {};
    if (::lstat(journal.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        Orvane::Log::errorf("a folder stands at {%s}, where the journal of the new progress database goes",
                            journal.c_str());
        return false;
    }
    return removeSalvage(fresh);
}

// Makes the database anew in the place of the player's copy (its real path:
// the file a link the player keeps leads to, or the link itself when it
// leads to no file), from the seed and the rows the salvage holds, and puts
// it there whole or not at all. The new one is made under a name of the
// game's own and synced; the copy is kept aside under a second name, and
// what the start is to tell is kept for a start cut short; then one rename
// puts the new one in the copy's place. A start cut short before the rename
// leaves the copy where it was, to be made anew again with the same words;
// one cut short after it leaves the new one, and its words for the next
// start. False, with the player's copy left where it was, when it could not
// be made or put in place.
bool makeAnew(const std::string& seed, const std::string& real, const std::string& salvage, Losses& losses,
              UntoldSalvage& made)
{
    const std::string fresh = real + kMadeAnewSuffix;
    std::string bytes;
    if (!freeMadeAnewNames(fresh) || !Orvane::FileHelper::readWholeFile(seed, bytes) ||
        !Orvane::FileHelper::replaceOwnFile(fresh, bytes)) {
        Orvane::Log::errorf("could not copy bundle database beside the player's! {%s}", fresh.c_str());
        removeSalvage(fresh);
        return false;
    }
    salvageStep("the bundled database copied beside the player's");
    made.nothingCarried = true;
    if (!salvage.empty() && GameSettings::openDatabase(fresh, SQLITE_OPEN_READWRITE)) {
        // A scratch file until it is whole: it is synced once, at the end.
        execute(GameSettings::Database, "PRAGMA journal_mode = MEMORY");
        execute(GameSettings::Database, "PRAGMA synchronous = OFF");
        made.nothingCarried = !carryRows(salvage, losses);
        GameSettings::closeDatabase();
    }
    made.lost = losses;
    // Read whole: nothing of it is left for a start after this one.
    if (!salvage.empty()) removeSalvage(salvage);
    if (!Orvane::FileHelper::syncFile(fresh)) {
        Orvane::Log::errorf("the new progress database {%s} could not be put on the disk", fresh.c_str());
        removeSalvage(fresh);
        return false;
    }
    salvageStep("the new database on the disk");
    made.keptAs = keepAside(real);
    if (made.keptAs.empty()) {
        removeSalvage(fresh);
        return false;
    }
    salvageStep("the player's copy kept aside");
    // Without it only a start cut short from here on would not tell.
    made.write(GameSettings::UserStoreBasePath, fresh);
    salvageStep("what the start tells kept for the next start");
    // Their marks waited on the rows of the copy being replaced.
    SavedReplayFiles::forgetChanges();
    salvageStep("the saved replays' marks cleared");
    if (std::rename(fresh.c_str(), real.c_str()) != 0) {
        Orvane::Log::errorf("the new progress database {%s} could not take the place of {%s}: %s", fresh.c_str(),
                            real.c_str(), std::strerror(errno));
        UntoldSalvage::remove(GameSettings::UserStoreBasePath);
        removeSalvage(fresh);
        return false;
    }
    salvageStep("the new database in the player's copy's place");
    if (!Orvane::FileHelper::syncFolderOf(real)) {
        Orvane::Log::warningf("could not sync the folder of %s", real.c_str());
    }
    return true;
}

// The database's version, -1 when it cannot be read; *held tells whether
// that was because another program held it past the wait, *unopened whether
// SQLite could not open the file at all (openRefusal() says why).
int versionOf(const std::string& path, unsigned int flags, bool* held = nullptr, bool* unopened = nullptr)
{
    int version = -1;
    const bool opened = GameSettings::openDatabase(path, flags);
    if (opened) version = GameSettings::getDatabaseVersion();
    if (held != nullptr) *held = version == -1 && GameSettings::Database != nullptr &&
                                 isHeld(sqlite3_errcode(GameSettings::Database));
    if (unopened != nullptr) *unopened = !opened && !openRefusal().empty();
    GameSettings::closeDatabase();
    return version;
}

enum class Check { Whole, Damaged, Held, Unopened };

// SQLite's own quick check of every page and index: a damaged table would
// otherwise read as empty and refuse every write without a word. A check
// another program's lock stopped says nothing of the pages, nor one of a
// file SQLite could not open.
Check quickCheck(const std::string& path)
{
    if (!GameSettings::openDatabase(path, SQLITE_OPEN_READWRITE)) {
        return openRefusal().empty() ? Check::Damaged : Check::Unopened;
    }
    Check check = Check::Damaged;
    {
        SQLStatement st(GameSettings::Database, "PRAGMA quick_check");
        std::string first;
        if (st.nextRow()) first = st.columnText(0);
        if (first == "ok" && !st.nextRow() && !st.failed()) {
            check = Check::Whole;
        } else if (first.empty() && isHeld(sqlite3_errcode(GameSettings::Database))) {
            check = Check::Held;
        } else {
            Orvane::Log::errorf("the progress database {%s} is damaged: %s", path.c_str(), first.c_str());
        }
    }
    GameSettings::closeDatabase();
    return check;
}

// A script run as one transaction: SQLite's result code of what failed, or
// SQLITE_OK when all of it was applied.
int applyScript(sqlite3* db, const std::string& path)
{
    std::string script;
    if (!Orvane::FileHelper::readWholeFile(path, script)) {
        Orvane::Log::errorf("could not read the SQL script {%s}", path.c_str());
        return SQLITE_ERROR;
    }
    Orvane::Log::debugf(" -- GameSettings::runSQL() contents are:\n---\n%s\n---executing...", script.c_str());
    if (db == nullptr) {
        Orvane::Log::error("no database is open");
        return SQLITE_ERROR;
    }

    ProgressTransaction transaction(db);
    if (!transaction.isOpen()) return transaction.result();
    sqlite3_set_authorizer(db, scriptAuthorizer, nullptr);
    const int result = resultOf(db, script);
    sqlite3_set_authorizer(db, nullptr, nullptr);
    if (result != SQLITE_OK) return result; // undone as the transaction goes
    // Its commit, which another program's lock can refuse too.
    return transaction.commit() ? SQLITE_OK : transaction.result();
}

} // namespace

bool GameSettings::sDatabaseHeld = false;
std::string GameSettings::sDatabaseUnopenedReason;
std::string GameSettings::sDatabaseOutOfReach;
std::string GameSettings::sDatabaseRealPathTooDeep;
std::string GameSettings::sDatabaseKeptAs;
bool GameSettings::sDatabaseNothingCarried = false;
std::vector<GameSettings::LostRows> GameSettings::sDatabaseRowsLost;
bool GameSettings::sWritesRefusedAtStart = false;

bool GameSettings::openDatabase(std::string path, unsigned int flags)
{
    closeDatabase();
    openRefusal().clear();
    if (!databaseFileCanBeOpened(path)) return false;
    sqlite3* db = nullptr;
    const int result = sqlite3_open_v2(path.c_str(), &db, static_cast<int>(flags), LongPathVfs::name());
    if (result != SQLITE_OK) {
        const int systemError = db != nullptr ? sqlite3_system_errno(db) : 0;
        openRefusal() = systemError != 0 ? std::strerror(systemError) : sqlite3_errstr(result);
        Orvane::Log::errorf("Can't open database: %s (%s)", db != nullptr ? sqlite3_errmsg(db) : "out of memory",
                            openRefusal().c_str());
        sqlite3_close(db);
        Database = nullptr;
        return false;
    }
    std::string why;
    if (!DatabaseCompanions::keepAsideStrangers(fileOf(db), why)) {
        openRefusal() = why;
        sqlite3_close(db);
        Database = nullptr;
        return false;
    }
    waitWhenHeld(db);
    // A connection made anew waits afresh.
    heldWait().gaveUp = false;
    Database = db;
    return true;
}

void GameSettings::closeDatabase()
{
    if (Database != nullptr) sqlite3_close(Database);
    Database = nullptr;
}

int GameSettings::getDatabaseVersion()
{
    SQLStatement st(Database, "SELECT " + QuivoConstant::DatabaseInfoFieldNames[0] + " FROM DatabaseInfo");
    if (!st.isPrepared()) {
        st.printError();
        return -1;
    }
    return st.nextRow() ? st.columnInt(0) : -1;
}

bool GameSettings::runSQL(const std::string& path)
{
    return applyScript(Database, path) == SQLITE_OK;
}

int GameSettings::getRowCountForQuery(const std::string& sql, const std::vector<std::string>& values)
{
    SQLStatement st(Database, sql);
    if (!st.isPrepared()) {
        st.printError();
        return 0;
    }
    st.bindAll(1, values);
    int rows = 0;
    while (st.nextRow()) ++rows;
    return rows;
}

int GameSettings::outputQueryResults(int, char**, char**)
{
    return 0;
}

void GameSettings::progressNotSaved(sqlite3* db, int result, int systemError)
{
    if (db == nullptr || db != Database || !heldWait().tell || sWritesRefusedAtStart) return;
    // Only the bundled records are open: the start said nothing is kept.
    if (sqlite3_db_readonly(db, "main") == 1) return;
    SaveFailure why = SaveFailure::CannotWrite;
    const int primary = result & 0xff;
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) {
        why = SaveFailure::Held;
    } else if (primary == SQLITE_FULL ||
               (primary == SQLITE_IOERR && (systemError == ENOSPC || systemError == EDQUOT))) {
        why = SaveFailure::DiskFull;
    }
    _tellSaveFailure(SavedFile::Progress, why);
}

void GameSettings::progressWriteLanded(sqlite3* db)
{
    if (db != nullptr && db == Database) heldWait().gaveUp = false;
}

bool GameSettings::databaseCanBeWritten()
{
    sDatabaseHeld = false;
    sWritesRefusedAtStart = !_databaseTakesWrites();
    return !sWritesRefusedAtStart;
}

bool GameSettings::_databaseTakesWrites()
{
    if (Database == nullptr) return false;
    if (sqlite3_db_readonly(Database, "main") == 1) {
        Orvane::Log::errorf("the progress database {%s} opened to be read only", sqlite3_db_filename(Database, "main"));
        return false;
    }
    // The start tells of a database held past the wait itself.
    QuietWaits quiet;
    // The journal is made at the first write, not at the open: a table is
    // made and rolled back.
    int result = sqlite3_exec(Database, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    std::string why = sqlite3_errmsg(Database);
    if (result == SQLITE_OK) {
        result = sqlite3_exec(Database, "CREATE TABLE main.plonko_write_check (x)", nullptr, nullptr, nullptr);
        why = sqlite3_errmsg(Database);
        sqlite3_exec(Database, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    const std::string path = sqlite3_db_filename(Database, "main");
    if (isHeld(result)) {
        sDatabaseHeld = true;
        Orvane::Log::errorf("the progress database {%s} cannot be written: another program holds it (%s)",
                            path.c_str(), why.c_str());
        // Played as it is, to be read only: each write would stand the game
        // still for the wait again before it failed.
        if (!openDatabase(path, SQLITE_OPEN_READONLY)) openDatabase(path, SQLITE_OPEN_READWRITE);
        return false;
    }
    const int primary = result & 0xff;
    if (primary != SQLITE_READONLY && primary != SQLITE_CANTOPEN) return true;
    Orvane::Log::errorf("the progress database {%s} cannot be written: %s", path.c_str(), why.c_str());
    return false;
}

bool GameSettings::databaseHeld()
{
    return sDatabaseHeld;
}

const std::string& GameSettings::databaseUnopenedReason()
{
    return sDatabaseUnopenedReason;
}

const std::string& GameSettings::databaseOutOfReach()
{
    return sDatabaseOutOfReach;
}

const std::string& GameSettings::databaseRealPathTooDeep()
{
    return sDatabaseRealPathTooDeep;
}

const std::string& GameSettings::databaseKeptAs()
{
    return sDatabaseKeptAs;
}

bool GameSettings::databaseNothingCarried()
{
    return sDatabaseNothingCarried;
}

const std::vector<GameSettings::LostRows>& GameSettings::databaseRowsLost()
{
    return sDatabaseRowsLost;
}

bool GameSettings::prepareProgressDatabase()
{
    const std::string seed = ContentBasePath + "/Data/" + kDatabaseFile;
    const std::string user = UserStoreBasePath + "/" + kDatabaseFile;
    closeDatabase();
    sDatabaseHeld = false;
    sDatabaseUnopenedReason.clear();
    sDatabaseOutOfReach.clear();
    sDatabaseRealPathTooDeep.clear();
    sDatabaseKeptAs.clear();
    sDatabaseNothingCarried = false;
    sDatabaseRowsLost.clear();
    sWritesRefusedAtStart = false;
    // A wait that runs out here is told by the start's alert.
    QuietWaits quiet;
    // Another program's lock is no damage: the player's copy is left as it
    // is, for a start after the lock has gone.
    const auto leaveHeld = [&user]() {
        sDatabaseHeld = true;
        closeDatabase();
        Orvane::Log::errorf("the progress database {%s} is held by another program: it is left as it is",
                            user.c_str());
        return false;
    };
    // Nor is a file SQLite cannot open at all (its path too long for the
    // system, a file the player may not read): it may hold the player's whole
    // progress, for a start that can open it.
    const auto leaveUnopened = [&user]() {
        sDatabaseUnopenedReason = openRefusal();
        closeDatabase();
        Orvane::Log::errorf("the progress database {%s} cannot be opened (%s): it is left as it is", user.c_str(),
                            sDatabaseUnopenedReason.c_str());
        return false;
    };

    // A copy kept as a link into a place the system cannot reach now (a disk
    // not mounted yet) is the player's whole progress, for a start that
    // reaches it: nothing is made in its place.
    if (const auto away = Orvane::FileHelper::linkOutOfReach(user, Orvane::FileHelper::EntryKind::File)) {
        sDatabaseOutOfReach = away->told();
        Orvane::Log::errorf("the progress database {%s} is a link to %s, which cannot be reached: it is left as it is",
                            user.c_str(), sDatabaseOutOfReach.c_str());
        return false;
    }
    // Held to the user folder's rule where a link of the player's leads: every
    // file the game keeps beside it fits in what the system takes a path.
    bool tooLong = false;
    const std::string real = realPathOf(user, tooLong);
    constexpr std::size_t kLongestPath = PATH_MAX - 1;
    if (tooLong || real.size() + longestBesideDatabase() > kLongestPath) {
        sDatabaseRealPathTooDeep = real;
        openRefusal() = "it leads to a file too deep for the game's files beside it (" +
                        (tooLong ? std::string("its real path is longer than the system takes") : real) +
                        "; they take up to " + std::to_string(longestBesideDatabase()) +
                        " bytes more, past the system's limit of " + std::to_string(kLongestPath) + ")";
        return leaveUnopened();
    }
    if (!Orvane::FileHelper::fileExists(user)) {
        // The saved replays' marks waited on the rows of the database that is gone.
        SavedReplayFiles::forgetChanges();
        if (!copySeed(seed, user)) {
            Orvane::Log::errorf("could not copy bundle database to user folder! {%s}", user.c_str());
            return false;
        }
    } else {
        bool held = false;
        bool unopened = false;
        const int userVersion = versionOf(user, SQLITE_OPEN_READWRITE, &held, &unopened);
        if (unopened) return leaveUnopened();
        const int seedVersion = versionOf(seed, SQLITE_OPEN_READONLY);
        Orvane::Log::infof(" userDB is version [%d],  bundleDB is version [%d]", userVersion, seedVersion);
        if (held) return leaveHeld();

        bool replace = false;
        if (seedVersion == -1) {
            // Nothing better to offer: the player's copy stays as it is.
            Orvane::Log::errorf("the bundled database {%s} cannot be read", seed.c_str());
        } else {
            const Check check = userVersion == -1 ? Check::Damaged : quickCheck(user);
            if (check == Check::Held) return leaveHeld();
            if (check == Check::Unopened) return leaveUnopened();
            replace = check == Check::Damaged;
            if (!replace && userVersion < seedVersion) {
                if (!openDatabase(user, SQLITE_OPEN_READWRITE)) {
                    if (!openRefusal().empty()) return leaveUnopened();
                    replace = true;
                } else {
                    for (int v = userVersion; v < seedVersion && !replace; ++v) {
                        const std::string script = ContentBasePath + "/UpdateScripts/db_update_" +
                                                   std::to_string(v) + "_" + std::to_string(v + 1) + ".sql";
                        Orvane::Log::infof("attempting to run update script: %s", script.c_str());
                        const int result = applyScript(Database, script);
                        // Tried again, from where it stopped, at a start the lock has gone from.
                        if (isHeld(result)) return leaveHeld();
                        replace = result != SQLITE_OK;
                    }
                    closeDatabase();
                }
            }
        }
        if (replace) {
            // Whatever of the player's copy still reads goes on: all of it
            // after a failed upgrade, every row whose pages are whole after
            // damage. Read before anything is made or kept aside, so that a
            // copy another program holds is left where it is, with the
            // saved replays' marks that wait on its rows.
            Losses losses;
            const std::string salvage = salvageReadableTables(user, held, losses);
            if (held) return leaveHeld();
            // Made anew where the link the player keeps leads, the link left
            // as it is; a link that leads to no file (a folder, a loop) is
            // itself replaced, kept aside under a second name.
            bool ignored = false;
            const std::string place = Orvane::FileHelper::isUnusableLink(user, Orvane::FileHelper::EntryKind::File)
                                          ? realEntryPath(user, user, ignored)
                                          : real;
            UntoldSalvage made;
            const bool inPlace = makeAnew(seed, place, salvage, losses, made);
            if (!salvage.empty()) removeSalvage(salvage);
            if (!inPlace) return false;
            sDatabaseKeptAs = made.keptAs;
            sDatabaseNothingCarried = made.nothingCarried;
            sDatabaseRowsLost = made.lost;
        }
    }
    // A start cut short after its new database took the old one's place, and
    // before it told the player, left what it had to tell.
    if (sDatabaseKeptAs.empty()) {
        if (const std::optional<UntoldSalvage> untold = UntoldSalvage::read(UserStoreBasePath, real)) {
            Orvane::Log::infof("the last start made the progress database anew and did not tell of it; this one does");
            sDatabaseKeptAs = untold->keptAs;
            sDatabaseNothingCarried = untold->nothingCarried;
            sDatabaseRowsLost = untold->lost;
        }
    }
    if (!openDatabase(user, SQLITE_OPEN_READWRITE)) {
        if (!openRefusal().empty()) return leaveUnopened();
        return false;
    }
    // The saved replays' rows and files agree from here on, at every start:
    // a copy made anew lists again the replays it lacks rows for, from the
    // copies kept beside the file.
    bool ignored = false;
    SavedReplayFiles::tidy(realPathOf(user, ignored));
    return true;
}

void GameSettings::databaseKeptAsideTold()
{
    salvageStep("the start told of the database made anew");
    UntoldSalvage::remove(UserStoreBasePath);
}

} // namespace Plonko
