/*
 * Builds a SQLite file for a test by copying the seed, optionally emptying its tables, and then
 * running inserts and statements on it. Each operation opens its own connection to mPath and
 * closes it on return, so no handle is held between calls. SQL and copy errors become non-fatal
 * test failures, so a chain of calls carries on after one.
 */
#include "FixtureDatabase.h"

#include <filesystem>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "Plonko/GameSettings.h"

namespace PlonkoTest {

namespace {

// Closes on every return path. A failed open is reported but still leaves an object, and
// sqlite3_close accepts a null handle.
struct Connection {
    explicit Connection(const std::string& path, int flags)
    {
        if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << "cannot open " << path;
        }
    }
    ~Connection() { sqlite3_close(db); }
    sqlite3* db = nullptr;
};

} // namespace

FixtureDatabase::FixtureDatabase(const std::string& path, bool empty) : mPath(path)
{
    // Taking an error_code keeps copy_file from throwing, so a missing seed shows up as a test
    // failure.
    std::error_code error;
    std::filesystem::copy_file(std::string(PLONKO_TEST_CONTENT_DIR) + "/Data/Zq3.db", path,
                               std::filesystem::copy_options::overwrite_existing, error);
    if (error) ADD_FAILURE() << "cannot copy the seed database: " << error.message();
    if (empty) {
        exec("DELETE FROM LevelInfo; DELETE FROM LevelPackInfo; DELETE FROM SavedReplaysInfo; DELETE FROM CarInfo;"
             "DELETE FROM CarMaterialInfo; DELETE FROM BrushInfo; DELETE FROM MainMenuInfo; DELETE FROM Achievements;");
    }
}

FixtureDatabase& FixtureDatabase::row(const std::string& table, const Row& values)
{
    // Builds one placeholder per column: Name and BestTime give "(Name, BestTime) VALUES (?, ?)".
    // Names are spliced into the text because SQLite can bind only values.
    std::string columns, marks;
    for (const auto& v : values) {
        columns += (columns.empty() ? "" : ", ") + v.first;
        marks += marks.empty() ? "?" : ", ?";
    }
    const std::string sql = "INSERT INTO " + table + " (" + columns + ") VALUES (" + marks + ")";
    Connection c(mPath, SQLITE_OPEN_READWRITE);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(c.db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sqlite3_errmsg(c.db) << "\n" << sql;
        // A failed prepare leaves st null, so there is nothing to finalize.
        return *this;
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
        // SQLite numbers parameters from 1, hence i + 1. Everything is bound as text; a column
        // with numeric affinity converts "45000" to a number on storage.
        sqlite3_bind_text(st, static_cast<int>(i + 1), values[i].second.c_str(), -1, SQLITE_TRANSIENT);
    }
    if (sqlite3_step(st) != SQLITE_DONE) ADD_FAILURE() << sqlite3_errmsg(c.db) << "\n" << sql;
    // Must come before c is destroyed, since sqlite3_close refuses a connection that still has
    // statements.
    sqlite3_finalize(st);
    return *this;
}

FixtureDatabase& FixtureDatabase::level(const std::string& file, const std::string& pack, int bestTime,
                                        int timesFinished, int oneStar, int twoStar, int threeStar)
{
    return row("LevelInfo", {{"Name", "LEVEL_" + file},
                             {"Filename", file},
                             {"BestTime", std::to_string(bestTime)},
                             {"TimesFinished", std::to_string(timesFinished)},
                             {"OneStarTime", std::to_string(oneStar)},
                             {"TwoStarTime", std::to_string(twoStar)},
                             {"ThreeStarTime", std::to_string(threeStar)},
                             {"PackName", pack}});
}

FixtureDatabase& FixtureDatabase::exec(const std::string& sql)
{
    Connection c(mPath, SQLITE_OPEN_READWRITE);
    char* message = nullptr;
    if (sqlite3_exec(c.db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        ADD_FAILURE() << (message != nullptr ? message : "") << "\n" << sql;
    }
    // Does nothing on null, so the success path needs no branch.
    sqlite3_free(message);
    return *this;
}

std::string FixtureDatabase::query(const std::string& sql) const
{
    Connection c(mPath, SQLITE_OPEN_READONLY);
    std::string out;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(c.db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sqlite3_errmsg(c.db) << "\n" << sql;
        return out;
    }
    if (sqlite3_step(st) == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(st, 0);
        // Copied here because finalizing the statement frees the text. A stored NULL gives "NULL",
        // which keeps it apart from the empty result for no row.
        out = text != nullptr ? reinterpret_cast<const char*>(text) : "NULL";
    }
    sqlite3_finalize(st);
    return out;
}

bool FixtureDatabase::open() const
{
    return Plonko::GameSettings::openDatabase(mPath, SQLITE_OPEN_READWRITE);
}

} // namespace PlonkoTest
