/*
 * Sets up what the fuzz targets share across inputs. The folder, the quieting and the GL context
 * are each handled on the first call and kept in function statics, so a failed attempt is not
 * repeated. Input files go under that folder, and a name used again overwrites the earlier input.
 */
#include "FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include <SDL2/SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include "Orvane/IO/Log.h"

namespace FuzzSupport {

const std::string& folder()
{
    static const std::string path = [] {
        const char* base = std::getenv("TMPDIR");
        // An empty TMPDIR counts as unset. mkdtemp rewrites the X's in place, so the string must
        // be writable.
        std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/plonko-fuzz-XXXXXX";
        return mkdtemp(&pattern[0]) != nullptr ? pattern : std::string("/tmp");
    }();
    return path;
}

std::string writeInput(const std::uint8_t* data, std::size_t size, const std::string& name)
{
    const std::string path = folder() + "/" + name;
    // The stream closes on return, so the bytes are flushed before the caller opens the path.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path;
}

void quiet()
{
    static bool done = false;
    if (done) return;
    done = true;
    Orvane::Log::setMinimumLevel(Orvane::LogLevel::Error);
    Orvane::Log::setSink([](Orvane::LogLevel, const std::string&) {});
    // Readers still printing to standard output would flood the run.
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) {
        // Text still buffered must reach the old output before the descriptor is replaced.
        std::fflush(stdout);
        ::dup2(null, STDOUT_FILENO);
        ::close(null);
    }
}

bool ensureGL()
{
    static const bool ok = [] {
        if (std::getenv("SDL_VIDEODRIVER") == nullptr) setenv("SDL_VIDEODRIVER", "offscreen", 1);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
        // SDL reads these attributes when it creates the window and context, so they come first.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 1);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
        SDL_Window* window = SDL_CreateWindow("fuzz", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (window == nullptr) return false;
        SDL_GLContext context = SDL_GL_CreateContext(window);
        return context != nullptr && SDL_GL_MakeCurrent(window, context) == 0;
    }();
    return ok;
}

} // namespace FuzzSupport
