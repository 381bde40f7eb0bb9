#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "support/SqlValue.h"

namespace TestSupport {

// The first page of a table or an index of a database file; 0 for none.
inline int rootPageOf(const std::string& path, const std::string& name)
{
    const std::string page = sqlValue(path, "SELECT rootpage FROM sqlite_master WHERE name = '" + name + "'");
    return page.empty() ? 0 : std::stoi(page);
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
    const std::size_t pageSize = std::stoul(sqlValue(path, "PRAGMA page_size"));
    std::ifstream file(path, std::ios::binary);
    std::string bytes(pageSize, '\0');
    file.seekg(static_cast<std::streamoff>((static_cast<std::size_t>(page) - 1) * pageSize));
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

// Makes a page of the database unreadable, as a disk fault would: its
// page-type byte becomes one no b-tree page has. False when it could not.
inline bool garblePage(const std::string& path, int page)
{
    const std::string pageSize = sqlValue(path, "PRAGMA page_size");
    if (page < 1 || pageSize.empty()) return false;
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>(page - 1) * std::stoi(pageSize) + (page == 1 ? 100 : 0));
    file.put(static_cast<char>(0x6B));
    return file.good();
}

} // namespace TestSupport
