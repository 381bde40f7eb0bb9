#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <vector>

namespace TestSupport {

// A copy of a content folder made of links to the real files, with some files
// left out: the built content as an install that lost those files, without
// copying it. Folders on the way to a left-out file are real folders (so the
// file can be missing); everything else is a link to the original.
inline bool mirrorContentWithout(const std::filesystem::path& source, const std::filesystem::path& target,
                                 const std::vector<std::string>& leftOut)
{
    namespace fs = std::filesystem;
    std::set<fs::path> omitted;
    std::set<fs::path> opened;  // folders holding a left-out file, and their parents
    for (const std::string& file : leftOut) {
        omitted.insert(fs::path(file).lexically_normal());
        for (fs::path p = fs::path(file).parent_path(); !p.empty(); p = p.parent_path()) opened.insert(p);
    }
    std::error_code ec;
    fs::create_directories(target, ec);
    if (ec) return false;
    std::vector<fs::path> folders = {fs::path()};
    while (!folders.empty()) {
        const fs::path relative = folders.back();
        folders.pop_back();
        for (const fs::directory_entry& entry : fs::directory_iterator(source / relative, ec)) {
            const fs::path name = relative / entry.path().filename();
            if (omitted.count(name) != 0) continue;
            if (opened.count(name) != 0) {
                fs::create_directory(target / name, ec);
                folders.push_back(name);
            } else {
                fs::create_symlink(entry.path(), target / name, ec);
            }
            if (ec) return false;
        }
        if (ec) return false;
    }
    return true;
}

} // namespace TestSupport
