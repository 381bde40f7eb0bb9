#pragma once

#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "Plonko/GameSettings.h"
#include "support/DatabasePages.h"
#include "support/TempFolder.h"

namespace TestSupport {

// The built seed database and the SQL sources it is made from.
inline std::string seedDatabasePath()
{
    return std::string(PLONKO_TEST_CONTENT_DIR) + "/Data/Zq3.db";
}
#ifdef PLONKO_CONTENT_SOURCE_DIR
// (Only the programs that read the content's sources know where they are.)
inline std::string contentSourcePath(const std::string& relative)
{
    return std::string(PLONKO_CONTENT_SOURCE_DIR) + "/" + relative;
}
#endif

// Runs SQL on a database file through a connection of its own, so the tests
// see the file as it is, not as the code under test reports it.
inline void execOn(const std::string& path, const std::string& sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr), SQLITE_OK);
    char* error = nullptr;
    const int result = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    EXPECT_EQ(result, SQLITE_OK) << (error != nullptr ? error : "") << "\n" << sql;
    sqlite3_free(error);
    sqlite3_close(db);
}

// The first column of the first row as text: "" for no row, "NULL" for NULL.
inline std::string queryOn(const std::string& path, const std::string& sql)
{
    sqlite3* db = nullptr;
    std::string out;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
            if (sqlite3_step(st) == SQLITE_ROW) {
                const unsigned char* text = sqlite3_column_text(st, 0);
                out = text != nullptr ? reinterpret_cast<const char*>(text) : "NULL";
            }
        } else {
            ADD_FAILURE() << sqlite3_errmsg(db) << "\n" << sql;
        }
        sqlite3_finalize(st);
    } else {
        ADD_FAILURE() << "cannot open " << path;
    }
    sqlite3_close(db);
    return out;
}

// Makes the first page of a table (or an index) unreadable, as a disk fault would.
inline void garbleTablePage(const std::string& path, const std::string& table)
{
    ASSERT_TRUE(garblePage(path, rootPageOf(path, table))) << table;
}

// A database file with the game's current tables and no rows, opened as the
// progress database for the test's lifetime.
class EmptyProgressDatabase {
public:
    EmptyProgressDatabase()
    {
        mPath = mFolder.file("Zq3.db");
        std::ifstream in(seedDatabasePath(), std::ios::binary);
        std::ofstream(mPath, std::ios::binary) << in.rdbuf();
        execOn(mPath,
               "DELETE FROM LevelInfo; DELETE FROM LevelPackInfo; DELETE FROM SavedReplaysInfo; DELETE FROM CarInfo;"
               "DELETE FROM CarMaterialInfo; DELETE FROM BrushInfo; DELETE FROM MainMenuInfo;"
               "DELETE FROM Achievements;");
        EXPECT_TRUE(Plonko::GameSettings::openDatabase(mPath, SQLITE_OPEN_READWRITE));
    }
    ~EmptyProgressDatabase() { Plonko::GameSettings::closeDatabase(); }

    const std::string& path() const { return mPath; }
    const TempFolder& folder() const { return mFolder; }
    void exec(const std::string& sql) const { execOn(mPath, sql); }
    std::string query(const std::string& sql) const { return queryOn(mPath, sql); }

private:
    TempFolder mFolder;
    std::string mPath;
};

} // namespace TestSupport
