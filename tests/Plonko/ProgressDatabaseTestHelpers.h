#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "Plonko/GameSettings.h"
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

// Makes a page of the database unreadable, as a disk fault would: its
// page-type byte becomes one no b-tree page has.
inline void garblePage(const std::string& path, int page)
{
    const int pageSize = std::stoi(queryOn(path, "PRAGMA page_size"));
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    ASSERT_TRUE(file.is_open());
    file.seekp(static_cast<std::streamoff>(page - 1) * pageSize + (page == 1 ? 100 : 0));
    file.put(static_cast<char>(0x6B));
    ASSERT_TRUE(file.good());
}

// The same of the first page of a table (or an index).
inline void garbleTablePage(const std::string& path, const std::string& table)
{
    garblePage(path, std::stoi(queryOn(path, "SELECT rootpage FROM sqlite_master WHERE name = '" + table + "'")));
}

// The leaf pages of a table, first to last, as SQLite's own page count
// (dbstat) lists them.
inline std::vector<int> leafPagesOf(const std::string& path, const std::string& table)
{
    std::vector<int> pages;
    sqlite3* db = nullptr;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "SELECT pageno FROM dbstat WHERE name = ? AND pagetype = 'leaf' ORDER BY path", -1,
                           &st, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(st, 1, table.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(st) == SQLITE_ROW) pages.push_back(sqlite3_column_int(st, 0));
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return pages;
}

// The rowids of the rows a table's leaf page holds, read from the file's
// bytes as the file format lays them out (a cell count, cell offsets, and
// each cell's payload size and rowid as varints): what damage to that page
// costs, told apart from what SQLite reads.
inline std::vector<std::int64_t> rowidsOnLeaf(const std::string& path, int page)
{
    const std::size_t pageSize = std::stoul(queryOn(path, "PRAGMA page_size"));
    std::ifstream file(path, std::ios::binary);
    std::string bytes(pageSize, '\0');
    file.seekg(static_cast<std::streamoff>((page - 1) * pageSize));
    file.read(&bytes[0], static_cast<std::streamsize>(pageSize));
    const auto byte = [&bytes](std::size_t at) { return static_cast<unsigned char>(bytes.at(at)); };
    const auto varint = [&byte](std::size_t& at) {
        std::uint64_t value = 0;
        for (int i = 0; i < 9; ++i) {
            const unsigned char b = byte(at++);
            if (i == 8) return (value << 8) | b;
            value = (value << 7) | (b & 0x7f);
            if ((b & 0x80) == 0) break;
        }
        return value;
    };
    const std::size_t header = page == 1 ? 100 : 0;
    std::vector<std::int64_t> rowids;
    if (byte(header) != 0x0d) return rowids;  // no table leaf
    const std::size_t cells = byte(header + 3) * 256u + byte(header + 4);
    for (std::size_t i = 0; i < cells; ++i) {
        std::size_t at = byte(header + 8 + 2 * i) * 256u + byte(header + 9 + 2 * i);
        varint(at);  // the payload's size
        rowids.push_back(static_cast<std::int64_t>(varint(at)));
    }
    return rowids;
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
