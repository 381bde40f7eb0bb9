// plonko3-desktop: the game's desktop helper. It alone links GTK and WebKit,
// so the game never does. The game starts it with the channel as its
// standard input and output; it ends when the channel closes or the game dies.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/prctl.h>
#include <unistd.h>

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

int main(int argc, char** argv)
{
    // Dies with the game, even when the game is killed outright.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() == 1) return 0;
    std::signal(SIGPIPE, SIG_IGN);

    std::string cookieFile;
    std::string trustedCertificate;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--cookies") == 0) cookieFile = argv[i + 1];
        else if (std::strcmp(argv[i], "--trust-certificate") == 0) trustedCertificate = argv[i + 1];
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
        const std::string line = Platform::HelperLine::format({"unavailable", "no display for the desktop helper"});
        if (write(out, line.data(), line.size()) < 0) return 3;
        return 3;
    }
    DesktopApp app(in, out, cookieFile, trustedCertificate);
    app.run();
    return 0;
}
