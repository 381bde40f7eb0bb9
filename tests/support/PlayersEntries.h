#pragma once

// What a player may keep at a name the game uses for a file of its own: a
// file with text in it, an empty folder, a FIFO, a link to an empty file and
// a link that leads nowhere. A test makes each in turn at the name and sees
// that the game leaves it as it is.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace TestSupport {

struct PlayersEntry {
    const char* what;
    // Makes it at the path; a file a link leads to is made at `elsewhere`.
    void (*make)(const std::string& path, const std::string& elsewhere);
};

inline const std::vector<PlayersEntry>& playersEntries()
{
    static const std::vector<PlayersEntry> entries = {
        {"a file with text in it",
         [](const std::string& path, const std::string&) { std::ofstream(path) << "the player's own notes\n"; }},
        {"an empty folder", [](const std::string& path, const std::string&) { std::filesystem::create_directory(path); }},
        {"a FIFO", [](const std::string& path, const std::string&) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
        {"a link to an empty file",
         [](const std::string& path, const std::string& elsewhere) {
             std::ofstream(elsewhere, std::ios::app).close();
             std::filesystem::create_symlink(elsewhere, path);
         }},
        {"a link that leads nowhere",
         [](const std::string& path, const std::string& elsewhere) {
             std::filesystem::create_symlink(elsewhere + "-missing", path);
         }},
    };
    return entries;
}

} // namespace TestSupport
