#include "Platform/MessageBoxText.h"

#include <cerrno>
#include <clocale>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Platform/AlertLayout.h"

// Last: Xlib's macros (None, Bool, Status) would rename words of the headers above.
#include <X11/Xlib.h>

namespace Platform {

namespace {

// The font SDL's X11 message box loads as a font set (SDL_x11messagebox.c).
const char* const kBoxFont = "-*-*-medium-r-normal--*-120-*-*-*-*-*-*";

bool writeAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// In the child: whether the text was cut ("1" or "0"), then the fitted
// text, measured as the box measures it.
bool measureHere(const std::string& message, const std::string& path, int areaWidth, int areaHeight,
                 std::string& answer)
{
    std::setlocale(LC_ALL, "");
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return false;
    char** missing = nullptr;
    int missingCount = 0;
    char* fallback = nullptr;
    XFontSet fonts = XCreateFontSet(display, kBoxFont, &missing, &missingCount, &fallback);
    if (missing != nullptr) XFreeStringList(missing);
    if (fonts == nullptr) {
        XCloseDisplay(display);
        return false;
    }
    if (areaWidth <= 0 || areaHeight <= 0) {
        areaWidth = DisplayWidth(display, DefaultScreen(display));
        areaHeight = DisplayHeight(display, DefaultScreen(display));
    }
    // The tallest any line or button text of the set can be.
    const int fontHeight = XExtentsOfFontSet(fonts)->max_logical_extent.height;
    const AlertLayout::Width width = [fonts](const std::string& text) {
        XRectangle ink{};
        XRectangle logical{};
        Xutf8TextExtents(fonts, text.data(), static_cast<int>(text.size()), &ink, &logical);
        return static_cast<int>(logical.width);
    };
    bool cut = false;
    const std::string text = AlertLayout::wrapShorteningPath(
        message, path, AlertLayout::roomIn(areaWidth, areaHeight, fontHeight), width, &cut);
    XFreeFontSet(display, fonts);
    XCloseDisplay(display);
    answer = std::string(cut ? "1" : "0") + text;
    return true;
}

} // namespace

bool MessageBoxText::fit(const std::string& message, const std::string& path, int areaWidth, int areaHeight,
                         std::string& fitted, bool& cut)
{
    int answer[2];
    if (::pipe2(answer, O_CLOEXEC) != 0) return false;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(answer[0]);
        ::close(answer[1]);
        return false;
    }
    if (child == 0) {
        ::close(answer[0]);
        std::string text;
        const bool sent = measureHere(message, path, areaWidth, areaHeight, text) && writeAll(answer[1], text);
        // Nothing of the game's runs in the child: no exit handlers, no destructors.
        ::_exit(sent ? 0 : 1);
    }
    ::close(answer[1]);
    std::string text;
    char buffer[4096];
    while (true) {
        const ssize_t n = ::read(answer[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(answer[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || text.empty()) return false;
    cut = text[0] == '1';
    fitted = text.substr(1);
    return true;
}

} // namespace Platform
