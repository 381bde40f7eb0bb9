// plonko3-desktop: the game's desktop helper. It alone links GTK and WebKit,
// so the game never does. The game starts it with the channel as its
// standard input and output; it ends when the channel closes or the game dies.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <vector>
#include <sys/prctl.h>
#include <unistd.h>
#include <vector>

#include <gtk/gtk.h>

#include "Desktop/DesktopApp.h"
#include "Desktop/SettingsBackend.h"
#include "Platform/HelperLine.h"

// GTK and WebKit keep their caches until the process ends: a sanitized build
// reports none of them as leaks.
extern "C" const char* __lsan_default_options()
{
    return "detect_leaks=0";
}

namespace {

// Everything but the standard streams (the channel is on 0 and 1 now): what
// the game's libraries left open without close-on-exec must not stay open
// here, nor in the web engine's processes started from here.
void closeInheritedDescriptors()
{
    if (close_range(3, ~0U, 0) == 0) return;
    // Kernels before close_range: the descriptors listed in /proc.
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr) return;
    std::vector<int> open;
    while (const dirent* entry = readdir(dir)) {
        const int fd = std::atoi(entry->d_name);
        if (fd > 2 && fd != dirfd(dir)) open.push_back(fd);
    }
    closedir(dir);
    for (int fd : open) close(fd);
}

} // namespace

int main(int argc, char** argv)
{
    closeInheritedDescriptors();
    // Dies with the game, even when the game is killed outright.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() == 1) return 0;
    std::signal(SIGPIPE, SIG_IGN);

    std::string cookieFile;
    std::string caFile;
    std::vector<std::string> backendHosts;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--cookies") == 0) cookieFile = argv[i + 1];
        else if (std::strcmp(argv[i], "--tls-ca-file") == 0) caFile = argv[i + 1];
        else if (std::strcmp(argv[i], "--backend-host") == 0) backendHosts.push_back(argv[i + 1]);
    }

    // The channel moves off the standard streams, which the web engine's
    // processes inherit: their ends of it must not keep it open.
    const int in = fcntl(0, F_DUPFD_CLOEXEC, 3);
    const int out = fcntl(1, F_DUPFD_CLOEXEC, 3);
    const int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (in < 0 || out < 0 || null < 0) return 2;
    dup2(null, 0);
    dup2(2, 1);

    SettingsBackend::choose();
    if (!gtk_init_check(&argc, &argv)) {
        const char* display = std::getenv("DISPLAY");
        std::fprintf(stderr, "plonko3-desktop: the display %s cannot be opened\n",
                     display != nullptr && display[0] != '\0' ? display : "(none named)");
        const std::string line = Platform::HelperLine::format({"unavailable", "no display for the desktop helper"});
        if (write(out, line.data(), line.size()) < 0) return 3;
        return 3;
    }
    DesktopApp app(in, out, cookieFile, caFile, backendHosts);
    app.run();
    return 0;
}
