#include "Platform/LinuxSystemServices.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <system_error>

#include <SDL.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <unistd.h>

#include "Orvane/IO/ArchiveException.h"
#include "Orvane/IO/BinaryOutputFile.h"
#include "Orvane/IO/FileHelper.h"
#include "Orvane/IO/Log.h"
#include "Platform/ChildProcess.h"
#include "Platform/DesktopFolders.h"
#include "Platform/MessageBoxText.h"

namespace fs = std::filesystem;

namespace Platform {

namespace {

// Names a skin export can take within one second.
const int kMaxExportsASecond = 1000;

// "Plonko 3 skin 2026-12-14 10-31-05.png": what it is and when it was made,
// with " (2)", " (3)"... for later ones of the same second.
std::string exportName(std::time_t when, int n)
{
    std::tm local{};
    localtime_r(&when, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H-%M-%S", &local);
    return std::string("Plonko 3 skin ") + stamp + (n > 1 ? " (" + std::to_string(n) + ")" : std::string()) + ".png";
}

// Gives the file `from` the name `to` unless that is taken (errno EEXIST).
// A file system without a rename that refuses to replace (NFS) takes a link,
// whose name is refused just as well; the temporary name is then its owner's
// to remove.
bool publishWithoutReplacing(const std::string& from, const std::string& to)
{
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    return errno == EINVAL && link(from.c_str(), to.c_str()) == 0;
}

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

struct LinuxSystemServices::Delivery {
    std::mutex mutex;
    MainThreadQueue* queue = nullptr;  // none once the services are gone
};

LinuxSystemServices::LinuxSystemServices(MainThreadQueue& queue) : mDelivery(std::make_shared<Delivery>())
{
    mDelivery->queue = &queue;
}

LinuxSystemServices::~LinuxSystemServices()
{
    std::lock_guard<std::mutex> lock(mDelivery->mutex);
    mDelivery->queue = nullptr;
}

bool LinuxSystemServices::spawn(const std::vector<std::string>& argv, const ProgramFailed& failed)
{
    ProgramFailure failure;
    failure.program = argv.empty() ? std::string() : argv.front();
    const std::string program = findProgram(failure.program);
    if (program.empty()) {
        Orvane::Log::warningf("%s is not installed", failure.program.c_str());
        failure.kind = ProgramFailure::Kind::Missing;
        if (failed) failed(failure);
        return false;
    }
    // The end comes on the program's own thread: it reaches the main thread
    // through the queue, and nobody once these services are gone.
    std::shared_ptr<Delivery> delivery = mDelivery;
    auto ended = [delivery, failed, failure](const ChildProcess::End& end) {
        std::lock_guard<std::mutex> lock(delivery->mutex);
        if (delivery->queue == nullptr) return;
        delivery->queue->post([delivery, failed, failure, end]() mutable {
            {
                std::lock_guard<std::mutex> gone(delivery->mutex);
                if (delivery->queue == nullptr) return;
            }
            const char* name = failure.program.c_str();
            if (end.succeeded()) {
                Orvane::Log::infof("%s finished", name);
                return;
            }
            if (end.exited) Orvane::Log::warningf("%s failed with exit status %d", name, end.number);
            else Orvane::Log::warningf("%s was ended by signal %d", name, end.number);
            failure.kind = end.exited ? ProgramFailure::Kind::Failed : ProgramFailure::Kind::Killed;
            failure.number = end.number;
            if (failed) failed(failure);
        });
    };
    std::string error;
    if (!ChildProcess::start(program, argv, std::move(ended), error)) {
        Orvane::Log::warningf("%s could not be started: %s", program.c_str(), error.c_str());
        failure.kind = ProgramFailure::Kind::NotStarted;
        if (failed) failed(failure);
        return false;
    }
    return true;
}

bool LinuxSystemServices::openURL(const std::string& url, const ProgramFailed& failed)
{
    if (!isOpenableURL(url)) {
        Orvane::Log::warning("a link of another kind than http, https or mailto is not opened");
        if (failed) failed({ProgramFailure::Kind::Refused, "xdg-open", 0});
        return false;
    }
    return spawn({"xdg-open", url}, failed);
}

bool LinuxSystemServices::openFile(const std::string& path, const ProgramFailed& failed)
{
    // An absolute path, one argument: nothing that xdg-open could take for an option or a link.
    if (path.empty() || path.front() != '/' ||
        std::any_of(path.begin(), path.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; })) {
        Orvane::Log::warning("only a file of the game's, by its whole path, is opened outside");
        if (failed) failed({ProgramFailure::Kind::Refused, "xdg-open", 0});
        return false;
    }
    return spawn({"xdg-open", path}, failed);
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
                                   const std::string& attachmentPath, const ProgramFailed& failed)
{
    std::vector<std::string> argv = {"xdg-email", "--utf8", "--subject", subject, "--body", htmlBody};
    std::error_code ec;
    // xdg-email refuses a mail whose attachment is not there: it goes without.
    if (!attachmentPath.empty() && !fs::is_regular_file(attachmentPath, ec)) {
        Orvane::Log::warningf("the mail's attachment %s is missing: the mail goes without it", attachmentPath.c_str());
    } else if (!attachmentPath.empty()) {
        argv.push_back("--attach");
        argv.push_back(attachmentPath);
    }
    return spawn(argv, failed);
}

int LinuxSystemServices::showAlert(const std::string& title, const std::string& message,
                                   const std::vector<std::string>& buttons, const std::string& path)
{
    std::vector<SDL_MessageBoxButtonData> data;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        SDL_MessageBoxButtonData b{};
        b.buttonid = static_cast<int>(i);
        b.text = buttons[i].c_str();
        // Return and Escape both close the box with the first button: OK, or
        // Cancel for a question, which only a click answers yes.
        if (i == 0) b.flags = SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        data.push_back(b);
    }
    // SDL's X11 box breaks no line of its own: the text is broken to fit the
    // screen the box is placed on (the first display's usable part, where
    // SDL's X11 video knows it; else the X screen's).
    SDL_Rect area{0, 0, 0, 0};
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || std::strcmp(driver, "x11") != 0 || SDL_GetDisplayUsableBounds(0, &area) != 0)
        area = SDL_Rect{0, 0, 0, 0};
    std::string text = message;
    bool cut = false;
    if (MessageBoxText::fit(message, path, area.w, area.h, text, cut)) {
        std::string shown = text;
        shown.erase(std::remove(shown.begin(), shown.end(), '\n'), shown.end());
        std::string whole = message;
        whole.erase(std::remove(whole.begin(), whole.end(), '\n'), whole.end());
        if (cut) {
            Orvane::Log::warningf("the alert is longer than the screen holds; it shows its beginning: %s",
                                  message.c_str());
        } else if (shown != whole) {
            Orvane::Log::infof("the alert's path is shortened to fit the screen; it shows: %s", shown.c_str());
        }
    }
    SDL_MessageBoxData box{};
    box.flags = SDL_MESSAGEBOX_INFORMATION;
    box.title = title.c_str();
    box.message = text.c_str();
    box.numbuttons = static_cast<int>(data.size());
    box.buttons = data.data();
    int pressed = -1;
    if (SDL_ShowMessageBox(&box, &pressed) != 0) {
        Orvane::Log::warningf("no alert could be shown: %s", SDL_GetError());
        return -1;
    }
    return pressed;
}

bool LinuxSystemServices::saveToPhotoAlbum(const std::string& imagePath, std::string& error)
{
    std::string bytes;
    if (!Orvane::FileHelper::readWholeFile(imagePath, bytes)) {
        error = "The picture could not be read.";
        return false;
    }
    // The folder the picture chooser opens, made when the desktop names one not there yet.
    const fs::path folder = DesktopFolders::picturesFolder();
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (!fs::is_directory(folder, ec)) {
        Orvane::Log::errorf("no pictures folder %s", folder.c_str());
        error = "There is no pictures folder.";
        return false;
    }
    // Written whole beside its place, then given a name no earlier export
    // holds. The scratch name is the game's own: nothing there is written through.
    Orvane::BinaryOutputFile file((folder / ".plonko3-export.png").string(), Orvane::BinaryOutputFile::OwnName{});
    file.stream().write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    try {
        file.prepare();
    } catch (const Orvane::ArchiveException& e) {
        Orvane::Log::errorf("the skin could not be written to %s: %s", folder.c_str(), e.what());
        error = "The pictures folder took no picture.";
        return false;
    }
    const std::time_t now = std::time(nullptr);
    for (int n = 1; n <= kMaxExportsASecond; ++n) {
        const fs::path target = folder / exportName(now, n);
        if (publishWithoutReplacing(file.getTemporaryPath(), target.string())) {
            Orvane::Log::infof("the skin is in %s", target.c_str());
            return true;
        }
        if (errno != EEXIST) {
            Orvane::Log::errorf("the skin could not be named %s: %s", target.c_str(), std::strerror(errno));
            break;
        }
    }
    error = "The pictures folder took no picture.";
    return false;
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
