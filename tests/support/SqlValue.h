#pragma once

#include <string>

#include <sqlite3.h>

namespace TestSupport {

// The first value of a statement's first row ("" for none, or when it cannot
// be run), run by SQLite itself beside the game on a database it can open
// read-write (a path within SQLite's own limit).
inline std::string sqlValue(const std::string& database, const std::string& sql)
{
    sqlite3* db = nullptr;
    std::string value;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(st, 0);
            if (text != nullptr) value = reinterpret_cast<const char*>(text);
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return value;
}

} // namespace TestSupport
