#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <system_error>

#include <stdlib.h>

namespace TestSupport {

// A fresh folder under the system's temporary folder, removed with everything
// in it when the object goes.
class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "plonko-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) mPath = pattern;
    }
    ~TempFolder()
    {
        std::error_code ignored;
        if (!mPath.empty()) std::filesystem::remove_all(mPath, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return mPath; }
    std::string file(const std::string& name) const { return mPath + "/" + name; }

    // Writes bytes to a file in the folder and returns its path.
    std::string write(const std::string& name, const std::string& bytes) const
    {
        const std::string p = file(name);
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }

private:
    std::string mPath;
};

// The whole file as bytes; empty when it cannot be read.
inline std::string readFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What a folder holds, by path below it ("inner/name"): a regular file's
// bytes, "<folder>" (its entries listed too), "<fifo>", "<link> target" or
// "<other>". Links are never followed.
inline std::map<std::string, std::string> folderEntries(const std::string& folder, const std::string& prefix = "")
{
    namespace fs = std::filesystem;
    std::map<std::string, std::string> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = prefix + entry.path().filename().string();
        const fs::file_status status = entry.symlink_status();
        if (fs::is_symlink(status)) {
            found[name] = "<link> " + fs::read_symlink(entry.path()).string();
        } else if (fs::is_directory(status)) {
            found[name] = "<folder>";
            found.merge(folderEntries(entry.path().string(), name + "/"));
        } else if (fs::is_fifo(status)) {
            found[name] = "<fifo>";
        } else if (fs::is_regular_file(status)) {
            found[name] = readFileBytes(entry.path().string());
        } else {
            found[name] = "<other>";
        }
    }
    return found;
}

// The entries with the time stamp of each kept-aside name (FileHelper::moveAside's
// ".backup-YYYYmmdd-HHMMSS") written as ".backup-<time>".
inline std::map<std::string, std::string> withoutTimeStamps(const std::map<std::string, std::string>& entries)
{
    std::map<std::string, std::string> out;
    for (const auto& [path, what] : entries) {
        std::string name = path;
        for (std::string::size_type at = name.find(".backup-"); at != std::string::npos;
             at = name.find(".backup-", at + 1)) {
            if (name.size() - at >= 23 && name[at + 16] == '-') name.replace(at, 23, ".backup-<time>");
        }
        out[name] = what;
    }
    return out;
}

// Every regular file directly in the folder (not behind a link), by name, with its bytes.
inline std::map<std::string, std::string> regularFilesIn(const std::string& folder)
{
    std::map<std::string, std::string> files;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.is_regular_file() && !entry.is_symlink()) {
            files[entry.path().filename().string()] = readFileBytes(entry.path().string());
        }
    }
    return files;
}

} // namespace TestSupport
