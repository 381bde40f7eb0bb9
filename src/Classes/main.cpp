// Program entry of plonko3. The window and frame loop are not built yet, so
// for now it sets up the content paths, reports them and exits.
#include <cstdio>
#include <string>
#include <unistd.h>

#include "Orvane/Devices/PlatformManager.h"
#include "Plonko/GameSettings.h"

namespace {

// The bundle is the folder that holds the executable.
std::string bundleFolder()
{
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (n <= 0) return ".";
    std::string exe(path, static_cast<std::size_t>(n));
    const std::string::size_type slash = exe.rfind('/');
    return slash == std::string::npos ? std::string(".") : exe.substr(0, slash);
}

} // namespace

int main()
{
    const std::string bundle = bundleFolder();
    Plonko::GameSettings::ContentBasePath = bundle + "/Content";
    Orvane::PlatformManager::getInstancePtr()->setBasePath(bundle + "/");
    std::printf("plonko3: content at %s\n", Plonko::GameSettings::ContentBasePath.c_str());
    std::printf("plonko3: the game window is not available in this build yet; exiting\n");
    return 0;
}
