#include "Platform/LinuxSystemServices.h"

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <thread>

#include <SDL.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <spawn.h>
#include <unistd.h>
#include <sys/wait.h>

#include "Orvane/IO/Log.h"

extern char** environ;

namespace fs = std::filesystem;

namespace Platform {

namespace {

std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

} // namespace

bool LinuxSystemServices::isOpenableURL(const std::string& url)
{
    const std::string l = lower(url);
    // No control characters: the link goes to another program as one argument.
    if (std::any_of(url.begin(), url.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; })) return false;
    return l.rfind("http://", 0) == 0 || l.rfind("https://", 0) == 0 || l.rfind("mailto:", 0) == 0;
}

std::string LinuxSystemServices::findProgram(const std::string& name)
{
    if (name.empty() || name.find('/') != std::string::npos) return {};
    const char* path = std::getenv("PATH");
    if (path == nullptr) return {};
    const std::string all(path);
    std::size_t start = 0;
    while (start <= all.size()) {
        const std::size_t end = std::min(all.find(':', start), all.size());
        const std::string dir = all.substr(start, end - start);
        start = end + 1;
        // An empty or relative entry means a folder that depends on where the game was started.
        if (dir.empty() || dir.front() != '/') continue;
        const fs::path candidate = fs::path(dir) / name;
        std::error_code ec;
        if (fs::is_regular_file(candidate, ec) && access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return {};
}

bool LinuxSystemServices::spawn(const std::vector<std::string>& argv)
{
    if (argv.empty()) return false;
    const std::string program = findProgram(argv[0]);
    if (program.empty()) {
        Orvane::Log::warningf("%s is not installed", argv[0].c_str());
        return false;
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only the standard streams: the libraries' descriptors that are not
    // closed on exec (curl's, the driver's) stay the game's.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;
    // xdg-open and xdg-email hand over to a desktop program and return soon;
    // where they run the program itself instead (no desktop, a browser that
    // was not running), the game does not wait for it: still running after
    // a moment, it was started, and it is reaped when it ends.
    const auto deadline = std::chrono::steady_clock::now() + kSpawnAnswerTime;
    int status = 0;
    while (true) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (done < 0) return false;
        if (std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::thread([pid] {
        int ended = 0;
        waitpid(pid, &ended, 0);
    }).detach();
    return true;
}

bool LinuxSystemServices::openURL(const std::string& url)
{
    if (!isOpenableURL(url)) {
        Orvane::Log::warning("a link of another kind than http, https or mailto is not opened");
        return false;
    }
    return spawn({"xdg-open", url});
}

bool LinuxSystemServices::isNetworkReachable()
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool up = false;
    for (ifaddrs* a = list; a != nullptr && !up; a = a->ifa_next) {
        if (a->ifa_addr == nullptr) continue;
        const unsigned flags = a->ifa_flags;
        up = (flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK);
    }
    freeifaddrs(list);
    return up;
}

bool LinuxSystemServices::isMicrophoneAvailable()
{
    if (SDL_WasInit(SDL_INIT_AUDIO) == 0) return false;
    return SDL_GetNumAudioDevices(1) > 0;
}

bool LinuxSystemServices::canSendMail()
{
    return !findProgram("xdg-email").empty();
}

bool LinuxSystemServices::sendMail(const std::string& subject, const std::string& htmlBody,
                                   const std::string& attachmentPath)
{
    std::vector<std::string> argv = {"xdg-email", "--utf8", "--subject", subject, "--body", htmlBody};
    if (!attachmentPath.empty()) {
        argv.push_back("--attach");
        argv.push_back(attachmentPath);
    }
    return spawn(argv);
}

int LinuxSystemServices::showAlert(const std::string& title, const std::string& message,
                                   const std::vector<std::string>& buttons)
{
    std::vector<SDL_MessageBoxButtonData> data;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        SDL_MessageBoxButtonData b{};
        b.buttonid = static_cast<int>(i);
        b.text = buttons[i].c_str();
        if (i == 0) b.flags = SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        data.push_back(b);
    }
    SDL_MessageBoxData box{};
    box.flags = SDL_MESSAGEBOX_INFORMATION;
    box.title = title.c_str();
    box.message = message.c_str();
    box.numbuttons = static_cast<int>(data.size());
    box.buttons = data.data();
    int pressed = -1;
    if (SDL_ShowMessageBox(&box, &pressed) != 0) {
        Orvane::Log::warningf("no alert could be shown: %s", SDL_GetError());
        return -1;
    }
    return pressed;
}

std::string LinuxSystemServices::picturesFolder()
{
    if (const char* dir = std::getenv("XDG_PICTURES_DIR"); dir != nullptr && dir[0] == '/') return dir;
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : ".") + "/Pictures";
}

bool LinuxSystemServices::saveToPhotoAlbum(const std::string& imagePath, std::string& error)
{
    std::error_code ec;
    const fs::path folder = picturesFolder();
    fs::create_directories(folder, ec);
    const fs::path source(imagePath);
    if (!fs::is_regular_file(source, ec)) {
        error = "The picture could not be read.";
        return false;
    }
    fs::path target = folder / source.filename();
    for (int n = 1; fs::exists(target, ec); ++n)
        target = folder / (source.stem().string() + "-" + std::to_string(n) + source.extension().string());
    if (!fs::copy_file(source, target, ec)) {
        error = "The picture could not be saved: " + ec.message();
        return false;
    }
    return true;
}

std::string LinuxSystemServices::preferredLanguage()
{
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(name);
        if (v == nullptr || std::strlen(v) < 2) continue;
        const std::string code = lower(std::string(v, 2));
        if (code != "c." && std::isalpha(static_cast<unsigned char>(code[0])) &&
            std::isalpha(static_cast<unsigned char>(code[1])))
            return code;
    }
    return "en";
}

} // namespace Platform
