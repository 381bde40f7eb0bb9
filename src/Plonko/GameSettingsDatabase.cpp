// The progress database: open, close, version, scripts, row counts, and
// bringing the user's copy up to the seed's version at start-up.
#include "Plonko/GameSettings.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include <sqlite3.h>

#include "Orvane/IO/FileHelper.h"
#include "Orvane/IO/Log.h"
#include "Plonko/SQLStatement.h"
#include "Plonko/SavedReplayFiles.h"

namespace Plonko {

namespace {

const char* const kDatabaseFile = "Zq3.db";
const char* const kSavepoint = "plonko_script";
// The files SQLite keeps beside a database.
const char* const kCompanionSuffixes[] = {"-journal", "-wal", "-shm"};

// A script runs inside our own savepoint, so it may not end or nest
// transactions: one script is all applied or not at all.
int scriptAuthorizer(void*, int action, const char*, const char*, const char*, const char*)
{
    return action == SQLITE_TRANSACTION || action == SQLITE_SAVEPOINT ? SQLITE_DENY : SQLITE_OK;
}

bool execute(sqlite3* db, const std::string& sql)
{
    char* error = nullptr;
    const int result = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    if (result != SQLITE_OK) {
        Orvane::Log::errorf("%s", error != nullptr ? error : sqlite3_errstr(result));
        sqlite3_free(error);
        return false;
    }
    return true;
}

// The seed becomes the user's copy whole or not at all
// (FileHelper::replaceWholeFile), writable by its owner whatever the bundle's
// permissions.
bool copySeed(const std::string& seed, const std::string& user)
{
    std::string bytes;
    return Orvane::FileHelper::readWholeFile(seed, bytes) && Orvane::FileHelper::replaceWholeFile(user, bytes);
}

// Renames the database and its journal files to a backup name that is not
// taken yet; the player's data is never deleted.
// Renames the database and its journal files to a backup name that is not
// taken yet; the player's data is never deleted. The backup's path, or "".
std::string moveAside(const std::string& path)
{
    const std::string backup = GameSettings::_moveAside(path);
    if (backup.empty()) {
        Orvane::Log::errorf("could not move the progress database {%s} aside", path.c_str());
        return backup;
    }
    for (const char* suffix : kCompanionSuffixes) {
        const std::string companion = path + suffix;
        if (Orvane::FileHelper::fileExists(companion)) std::rename(companion.c_str(), (backup + suffix).c_str());
    }
    Orvane::Log::warningf("the progress database {%s} could not be used; it is kept as {%s}", path.c_str(),
                          backup.c_str());
    return backup;
}

// SQLite opens a database and its journals with blocking calls: a FIFO in
// their place would hold the start in open() for good. A database that is
// there but not a regular file is refused (and so takes a damaged database's
// way); a journal that is not one was never written by SQLite and is moved
// aside, kept, so that SQLite does not find it.
bool databaseFilesCanBeOpened(const std::string& path)
{
    if (!Orvane::FileHelper::fileExists(path)) return true;
    if (!Orvane::FileHelper::isRegularFile(path)) {
        Orvane::Log::errorf("the database {%s} is not a regular file", path.c_str());
        return false;
    }
    for (const char* suffix : kCompanionSuffixes) {
        const std::string companion = path + suffix;
        if (Orvane::FileHelper::fileExists(companion) && !Orvane::FileHelper::isRegularFile(companion) &&
            GameSettings::_moveAside(companion).empty()) {
            return false;
        }
    }
    return true;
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

// The player's part of a table: its key and its progress columns; without
// progress columns every row is the player's (saved replays, skins).
struct CarriedTable {
    const char* table;
    const char* key;
    std::vector<std::string> progress;
};

void removeSalvage(const std::string& path)
{
    std::remove(path.c_str());
    std::remove((path + "-journal").c_str());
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

// Copies each of the player's tables that still reads whole out of the kept
// copy into a database file of its own beside it; a table whose pages are
// damaged is left out (reading it fails), the rest come. Read through a
// connection of its own, so a damaged page never touches the fresh
// database's transaction. The copy's path, or "" when nothing could be read.
std::string salvageReadableTables(const std::string& keptPath)
{
    // Beside the kept copy, under a name no backup has.
    const std::string salvage = keptPath.substr(0, keptPath.rfind('/') + 1) + "progress-salvage.db";
    removeSalvage(salvage);
    sqlite3* kept = nullptr;
    // Opened to write (and create) only because the copy attached to it is
    // made new; nothing is written to the kept copy, which is there.
    if (!Orvane::FileHelper::fileExists(keptPath) || !databaseFilesCanBeOpened(keptPath) ||
        sqlite3_open_v2(keptPath.c_str(), &kept, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        sqlite3_close(kept);
        return std::string();
    }
    bool attached = false;
    {
        SQLStatement attach(kept, "ATTACH DATABASE ? AS salvage", salvage);
        attached = attach.run();
    }
    if (attached) {
        for (const CarriedTable& t : carriedTables()) {
            const std::string table = quoted(t.table);
            if (!execute(kept, "CREATE TABLE salvage." + table + " AS SELECT * FROM main." + table)) {
                Orvane::Log::errorf("the player's %s could not be read from {%s}", t.table, keptPath.c_str());
            }
        }
        execute(kept, "DETACH DATABASE salvage");
    }
    sqlite3_close(kept);
    return attached ? salvage : std::string();
}

// Carries the player's progress from the kept copy into the fresh database
// open as GameSettings::Database: progress columns of rows matched by key,
// rows the seed lacks, column by column where the names agree. Each table is
// carried whole or not at all; what could not be carried is logged.
void carryProgress(const std::string& keptPath)
{
    sqlite3* db = GameSettings::Database;
    {
        SQLStatement attach(db, "ATTACH DATABASE ? AS kept", keptPath);
        if (!attach.run()) {
            Orvane::Log::errorf("the progress kept in {%s} could not be read; none of it was carried",
                                keptPath.c_str());
            return;
        }
    }
    for (const CarriedTable& t : carriedTables()) {
        const std::vector<std::string> fresh = columnsOf(db, "main", t.table);
        const std::vector<std::string> kept = columnsOf(db, "kept", t.table);
        std::vector<std::string> common;
        for (const std::string& c : fresh) {
            if (std::find(kept.begin(), kept.end(), c) != kept.end()) common.push_back(c);
        }
        for (const std::string& c : kept) {
            if (std::find(fresh.begin(), fresh.end(), c) == fresh.end()) {
                Orvane::Log::warningf("column %s of %s was not carried: the new database has none", c.c_str(), t.table);
            }
        }
        if (std::find(common.begin(), common.end(), t.key) == common.end()) {
            if (!kept.empty()) Orvane::Log::warningf("%s was not carried: its key is missing", t.table);
            continue;
        }
        const std::string table = quoted(t.table);
        const std::string key = quoted(t.key);
        std::string list;
        for (const std::string& c : common) list += (list.empty() ? "" : ", ") + quoted(c);

        std::string sql;
        if (t.progress.empty()) {
            sql = "INSERT OR IGNORE INTO main." + table + " (" + list + ") SELECT " + list + " FROM kept." + table +
                  ";";
        } else {
            std::string set;
            for (const std::string& c : t.progress) {
                if (std::find(common.begin(), common.end(), c) == common.end()) continue;
                set += (set.empty() ? "" : ", ") + quoted(c) + " = k." + quoted(c);
            }
            if (!set.empty()) {
                sql = "UPDATE main." + table + " SET " + set + " FROM kept." + table + " AS k WHERE k." + key +
                      " = main." + table + "." + key + ";";
            }
            sql += "INSERT INTO main." + table + " (" + list + ") SELECT " + list + " FROM kept." + table +
                   " WHERE " + key + " NOT IN (SELECT " + key + " FROM main." + table + ");";
        }
        if (!execute(db, "SAVEPOINT plonko_carry")) break;
        if (execute(db, sql)) {
            execute(db, "RELEASE plonko_carry");
        } else {
            Orvane::Log::errorf("the player's %s could not be carried into the new database", t.table);
            execute(db, "ROLLBACK TO plonko_carry");
            execute(db, "RELEASE plonko_carry");
        }
    }
    execute(db, "DETACH DATABASE kept");
}

int versionOf(const std::string& path, unsigned int flags)
{
    int version = -1;
    if (GameSettings::openDatabase(path, flags)) version = GameSettings::getDatabaseVersion();
    GameSettings::closeDatabase();
    return version;
}

// SQLite's own quick check of every page and index: a damaged table would
// otherwise read as empty and refuse every write without a word.
bool passesQuickCheck(const std::string& path)
{
    if (!GameSettings::openDatabase(path, SQLITE_OPEN_READWRITE)) return false;
    bool ok = false;
    {
        SQLStatement st(GameSettings::Database, "PRAGMA quick_check");
        std::string first;
        if (st.nextRow()) first = st.columnText(0);
        ok = first == "ok" && !st.nextRow() && !st.failed();
        if (!ok) Orvane::Log::errorf("the progress database {%s} is damaged: %s", path.c_str(), first.c_str());
    }
    GameSettings::closeDatabase();
    return ok;
}

} // namespace

bool GameSettings::openDatabase(std::string path, unsigned int flags)
{
    closeDatabase();
    if (!databaseFilesCanBeOpened(path)) return false;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, static_cast<int>(flags), nullptr) != SQLITE_OK) {
        Orvane::Log::errorf("Can't open database: %s", db != nullptr ? sqlite3_errmsg(db) : "out of memory");
        sqlite3_close(db);
        Database = nullptr;
        return false;
    }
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
    std::string script;
    if (!Orvane::FileHelper::readWholeFile(path, script)) {
        Orvane::Log::errorf("could not read the SQL script {%s}", path.c_str());
        return false;
    }
    Orvane::Log::debugf(" -- GameSettings::runSQL() contents are:\n---\n%s\n---executing...", script.c_str());
    if (Database == nullptr) {
        Orvane::Log::error("no database is open");
        return false;
    }

    if (!execute(Database, std::string("SAVEPOINT ") + kSavepoint)) return false;
    sqlite3_set_authorizer(Database, scriptAuthorizer, nullptr);
    const bool ok = execute(Database, script);
    sqlite3_set_authorizer(Database, nullptr, nullptr);
    if (ok) return execute(Database, std::string("RELEASE ") + kSavepoint);
    execute(Database, std::string("ROLLBACK TO ") + kSavepoint);
    execute(Database, std::string("RELEASE ") + kSavepoint);
    return false;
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

bool GameSettings::databaseCanBeWritten()
{
    if (Database == nullptr) return false;
    if (sqlite3_db_readonly(Database, "main") == 1) {
        Orvane::Log::errorf("the progress database {%s} opened to be read only", sqlite3_db_filename(Database, "main"));
        return false;
    }
    // The journal is made at the first write, not at the open: a table is
    // made and rolled back.
    int result = sqlite3_exec(Database, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    std::string why = sqlite3_errmsg(Database);
    if (result == SQLITE_OK) {
        result = sqlite3_exec(Database, "CREATE TABLE main.plonko_write_check (x)", nullptr, nullptr, nullptr);
        why = sqlite3_errmsg(Database);
        sqlite3_exec(Database, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    const int primary = result & 0xff;
    if (primary != SQLITE_READONLY && primary != SQLITE_CANTOPEN) return true;
    Orvane::Log::errorf("the progress database {%s} cannot be written: %s", sqlite3_db_filename(Database, "main"),
                        why.c_str());
    return false;
}

bool GameSettings::prepareProgressDatabase()
{
    const std::string seed = ContentBasePath + "/Data/" + kDatabaseFile;
    const std::string user = UserStoreBasePath + "/" + kDatabaseFile;
    closeDatabase();

    if (!Orvane::FileHelper::fileExists(user)) {
        // The saved replays' marks waited on the rows of the database that is gone.
        SavedReplayFiles::forgetChanges();
        if (!copySeed(seed, user)) {
            Orvane::Log::errorf("could not copy bundle database to user folder! {%s}", user.c_str());
            return false;
        }
    } else {
        const int userVersion = versionOf(user, SQLITE_OPEN_READWRITE);
        const int seedVersion = versionOf(seed, SQLITE_OPEN_READONLY);
        Orvane::Log::infof(" userDB is version [%d],  bundleDB is version [%d]", userVersion, seedVersion);

        bool replace = false;
        if (seedVersion == -1) {
            // Nothing better to offer: the player's copy stays as it is.
            Orvane::Log::errorf("the bundled database {%s} cannot be read", seed.c_str());
        } else if (userVersion == -1 || !passesQuickCheck(user)) {
            replace = true;
        } else if (userVersion < seedVersion) {
            if (!openDatabase(user, SQLITE_OPEN_READWRITE)) {
                replace = true;
            } else {
                for (int v = userVersion; v < seedVersion && !replace; ++v) {
                    const std::string script = ContentBasePath + "/UpdateScripts/db_update_" + std::to_string(v) +
                                               "_" + std::to_string(v + 1) + ".sql";
                    Orvane::Log::infof("attempting to run update script: %s", script.c_str());
                    replace = !runSQL(script);
                }
                closeDatabase();
            }
        }
        if (replace) {
            SavedReplayFiles::forgetChanges();
            const std::string kept = moveAside(user);
            if (kept.empty()) return false;
            if (!copySeed(seed, user)) {
                Orvane::Log::errorf("could not copy bundle database to user folder! {%s}", user.c_str());
                return false;
            }
            // Whatever of the kept copy still reads goes on: all of it after a
            // failed upgrade, the tables whose pages are whole after damage.
            const std::string salvage = salvageReadableTables(kept);
            if (!salvage.empty() && openDatabase(user, SQLITE_OPEN_READWRITE)) {
                carryProgress(salvage);
                closeDatabase();
            }
            if (!salvage.empty()) removeSalvage(salvage);
        }
    }
    if (!openDatabase(user, SQLITE_OPEN_READWRITE)) return false;
    // The saved replays' rows and files agree from here on, at every start:
    // a copy made anew lists again the replays it lacks rows for.
    SavedReplayFiles::tidy(user);
    return true;
}

} // namespace Plonko
