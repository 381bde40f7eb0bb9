#include "Platform/AppPaths.h"

#include <filesystem>
#include <system_error>

#include <SDL.h>

namespace Platform {

namespace fs = std::filesystem;

namespace {

std::string withoutTrailingSlash(std::string path)
{
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

} // namespace

std::string AppPaths::bundleFolder()
{
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || !exe.has_parent_path()) return absolute(".");
    return withoutTrailingSlash(exe.parent_path().string());
}

std::string AppPaths::userDataFolder()
{
    char* pref = SDL_GetPrefPath("Orvane", "Plonko3");
    if (pref == nullptr) return std::string();
    std::string path = withoutTrailingSlash(pref);
    SDL_free(pref);
    return path;
}

bool AppPaths::makeFolder(const std::string& path, std::string& error)
{
    std::error_code ec;
    fs::create_directories(path, ec);
    if (!ec && fs::is_directory(path, ec)) return true;
    error = path + ": " + (ec ? ec.message() : std::string("not a folder"));
    return false;
}

std::string AppPaths::absolute(const std::string& path)
{
    std::error_code ec;
    const fs::path p = fs::absolute(path, ec);
    return withoutTrailingSlash((ec ? fs::path(path) : p.lexically_normal()).string());
}

} // namespace Platform
