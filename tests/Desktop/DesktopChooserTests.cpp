// The picture chooser of the real desktop helper as a player meets it: on a
// small screen of its own (an Xvfb of 1024 x 600, less than GTK's own chooser
// size) under openbox, the game's window a real X window. Keys go through
// XTEST to the focused window and closing goes through the window manager;
// what the player sees is read back from X (window properties, frames, the
// preview's pixels), what the helper costs from /proc, and what it prints
// from its console (its stderr, which the web engine's processes share) kept
// in a file.
#include <algorithm>
#include <chrono>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#include "Desktop/DesktopPagesFixture.h"
#include "Desktop/PicturePreview.h"
#include "Orvane/Graphics/TestFiles.h"
#include "Orvane/Messaging/BroadcastManager.h"
#include "Orvane/Messaging/MessageReceiver.h"
#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Platform/DesktopImagePicker.h"
#include "Plonko/GameSettings.h"
#include "Plonko/Message_ImportMaterialWithImg.h"
#include "Plonko/Message_ShowImportMaterialRequest.h"

// Last: Xlib's macros (None, Bool, Status) would break the test framework's headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

extern char** environ;

namespace desktop {
namespace DesktopChooserTests {
namespace {

using Platform::ImagePicker;

const int kScreenWidth = 1024;
const int kScreenHeight = 600;
const char* const kChooserTitle = "Choose a picture";

// ---- pictures the tests write

struct Rgb {
    std::uint8_t r, g, b;
};
const Rgb kMagenta{255, 0, 255};

// A PNG of one colour, written row by row: a large one costs no memory here.
bool writePng(const std::string& path, unsigned width, unsigned height, Rgb colour)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<std::uint8_t> row(std::size_t(width) * 3);
    for (unsigned x = 0; x < width; ++x) {
        row[x * 3] = colour.r;
        row[x * 3 + 1] = colour.g;
        row[x * 3 + 2] = colour.b;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (unsigned y = 0; y < height; ++y) png_write_row(png, row.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}

// A PNG whose header claims width x height and that holds no pixel at all.
std::string pngHeaderOnly(std::uint32_t width, std::uint32_t height)
{
    std::vector<std::uint8_t> bytes = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<std::uint8_t> header;
    TestFiles::putBE32(header, width);
    TestFiles::putBE32(header, height);
    header.insert(header.end(), {8, 2, 0, 0, 0});
    TestFiles::pngChunk(bytes, "IHDR", header);
    TestFiles::pngChunk(bytes, "IEND", {});
    return std::string(bytes.begin(), bytes.end());
}

// A JPEG of one colour; progressive when asked.
std::string jpeg(unsigned width, unsigned height, Rgb colour, bool progressive)
{
    const auto fill = [&](unsigned, std::uint8_t* row) {
        for (unsigned x = 0; x < width; ++x) {
            row[x * 3] = colour.r;
            row[x * 3 + 1] = colour.g;
            row[x * 3 + 2] = colour.b;
        }
    };
    const std::vector<std::uint8_t> bytes =
        TestFiles::encodeJPEG(width, height, fill, [&](jpeg_compress_struct& info) {
            jpeg_set_quality(&info, 95, TRUE);
            if (progressive) jpeg_simple_progression(&info);
        });
    return std::string(bytes.begin(), bytes.end());
}

// A few hundred bytes of progressive JPEG whose frame claims 8192 x 8192:
// every coefficient of that is kept until the last scan (about 200 MB).
std::string progressiveBomb()
{
    std::string bytes = jpeg(16, 16, kMagenta, true);
    const std::size_t frame = bytes.find("\xFF\xC2");
    if (frame == std::string::npos) return std::string();
    // Marker, length (2), precision (1), then height and width (2 each).
    for (std::size_t at : {frame + 5, frame + 7}) {
        bytes[at] = char(0x20);
        bytes[at + 1] = char(0x00);
    }
    return bytes;
}

// ---- the preview decoder on its own

struct Rgba {
    int r, g, b, a;
};

enum class Layout { Rgb, InterlacedRgba, PaletteWithClear, Gray16 };

// A PNG whose left half is one colour and right half another, in one of
// libpng's layouts (each asks the decoder for a different expansion).
bool writeHalves(const std::string& path, unsigned width, unsigned height, Rgba left, Rgba right, Layout layout)
{
    std::vector<std::uint8_t> rgba(std::size_t(width) * height * 4);
    for (unsigned y = 0; y < height; ++y) {
        for (unsigned x = 0; x < width; ++x) {
            const Rgba& c = x < width / 2 ? left : right;
            std::uint8_t* p = &rgba[(std::size_t(y) * width + x) * 4];
            p[0] = std::uint8_t(c.r);
            p[1] = std::uint8_t(c.g);
            p[2] = std::uint8_t(c.b);
            p[3] = std::uint8_t(c.a);
        }
    }
    if (layout == Layout::InterlacedRgba) {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (file == nullptr) return false;
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        std::vector<png_bytep> rows(height);
        for (unsigned y = 0; y < height; ++y) rows[y] = &rgba[std::size_t(y) * width * 4];
        png_init_io(png, file);
        png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_ADAM7,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        png_write_image(png, rows.data());
        png_write_end(png, info);
        png_destroy_write_struct(&png, &info);
        return std::fclose(file) == 0;
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    if (layout == Layout::Rgb) {
        image.format = PNG_FORMAT_RGB;
        std::vector<std::uint8_t> rgb;
        for (std::size_t i = 0; i < rgba.size(); i += 4) rgb.insert(rgb.end(), &rgba[i], &rgba[i] + 3);
        return png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
    }
    if (layout == Layout::PaletteWithClear) {
        image.format = PNG_FORMAT_RGBA_COLORMAP;
        image.colormap_entries = 2;
        const std::uint8_t colours[8] = {std::uint8_t(left.r),  std::uint8_t(left.g),  std::uint8_t(left.b),
                                         std::uint8_t(left.a),  std::uint8_t(right.r), std::uint8_t(right.g),
                                         std::uint8_t(right.b), std::uint8_t(right.a)};
        std::vector<std::uint8_t> index(std::size_t(width) * height);
        for (std::size_t i = 0; i < index.size(); ++i) index[i] = (i % width) < width / 2 ? 0 : 1;
        return png_image_write_to_file(&image, path.c_str(), 0, index.data(), 0, colours) != 0;
    }
    // 16-bit grey: the red of each half, as 16 bits.
    image.format = PNG_FORMAT_LINEAR_Y;
    std::vector<std::uint16_t> grey(std::size_t(width) * height);
    for (std::size_t i = 0; i < grey.size(); ++i) grey[i] = std::uint16_t(rgba[i * 4] * 257);
    return png_image_write_to_file(&image, path.c_str(), 0, grey.data(), 0, nullptr) != 0;
}

Rgba pixelAt(GdkPixbuf* pixbuf, int x, int y)
{
    const guchar* p = gdk_pixbuf_get_pixels(pixbuf) + y * gdk_pixbuf_get_rowstride(pixbuf) +
                      x * gdk_pixbuf_get_n_channels(pixbuf);
    return {p[0], p[1], p[2], gdk_pixbuf_get_has_alpha(pixbuf) ? p[3] : 255};
}

bool near(Rgba a, Rgba b, int tolerance)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance &&
           std::abs(a.a - b.a) <= tolerance;
}

TEST(PicturePreview, ShowsEachLayoutInItsShapeWithinTheBoxNeverLargerWithItsColoursAndClearParts)
{
    TestSupport::TempFolder folder;
    const Rgba red{220, 20, 30, 255};
    const Rgba blue{20, 40, 210, 255};
    const Rgba clear{20, 40, 210, 0};
    struct Case {
        const char* what;
        std::function<bool(const std::string&)> write;
        int width, height;  // of the preview in a 128 box
        Rgba left, right;
        int tolerance;
    };
    const std::vector<Case> cases = {
        {"RGB, wider than the box",
         [&](const std::string& p) { return writeHalves(p, 300, 200, red, blue, Layout::Rgb); }, 128, 85, red, blue, 0},
        {"interlaced RGBA, smaller than the box: not enlarged",
         [&](const std::string& p) { return writeHalves(p, 64, 48, red, clear, Layout::InterlacedRgba); }, 64, 48, red,
         clear, 0},
        {"interlaced, taller than the box",
         [&](const std::string& p) { return writeHalves(p, 100, 301, red, blue, Layout::InterlacedRgba); }, 43, 128,
         red, blue, 0},
        {"palette with a clear entry",
         [&](const std::string& p) { return writeHalves(p, 40, 40, red, clear, Layout::PaletteWithClear); }, 40, 40,
         red, clear, 0},
        {"16-bit grey",
         [&](const std::string& p) { return writeHalves(p, 200, 400, red, blue, Layout::Gray16); }, 64, 128,
         Rgba{220, 220, 220, 255}, Rgba{20, 20, 20, 255}, 1},
        {"JPEG, reduced by libjpeg",
         [&](const std::string& p) {
             std::string left = jpeg(800, 600, Rgb{220, 20, 30}, false);
             std::ofstream(p, std::ios::binary) << left;
             return !left.empty();
         },
         128, 96, red, red, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder.file("picture");
        ASSERT_TRUE(c.write(path));
        GdkPixbuf* preview = PicturePreview::decode(path, 128, nullptr);
        ASSERT_NE(preview, nullptr);
        EXPECT_EQ(gdk_pixbuf_get_width(preview), c.width);
        EXPECT_EQ(gdk_pixbuf_get_height(preview), c.height);
        for (int y : {0, c.height / 2, c.height - 1}) {
            const Rgba left = pixelAt(preview, 0, y);
            const Rgba right = pixelAt(preview, c.width - 1, y);
            EXPECT_TRUE(near(left, c.left, c.tolerance)) << y << ": " << left.r << " " << left.g << " " << left.b
                                                         << " " << left.a;
            if (c.right.a == 0) EXPECT_EQ(right.a, 0) << y;
            else EXPECT_TRUE(near(right, c.right, c.tolerance)) << y << ": " << right.r << " " << right.g << " "
                                                               << right.b << " " << right.a;
        }
        g_object_unref(preview);
    }
}

TEST(PicturePreview, RefusesWhatTheGameRefusesWhatIsNoPictureAndACancelledDecode)
{
    TestSupport::TempFolder folder;
    const std::string pipe = folder.file("pipe.png");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    GCancellable* cancelled = g_cancellable_new();
    g_cancellable_cancel(cancelled);
    struct Case {
        const char* what;
        std::string path;
        GCancellable* cancel;
    };
    ASSERT_TRUE(writePng(folder.file("wide.png"), 8193, 2, kMagenta));
    ASSERT_TRUE(writePng(folder.file("fine.png"), 8192, 2, kMagenta));
    std::ofstream(folder.file("wide.jpg"), std::ios::binary) << jpeg(8200, 8, kMagenta, false);
    std::ofstream(folder.file("bomb.jpg"), std::ios::binary) << progressiveBomb();
    std::ofstream(folder.file("header.png"), std::ios::binary) << pngHeaderOnly(20000, 20000);
    std::ofstream(folder.file("cut.png"), std::ios::binary) << pngHeaderOnly(64, 64).substr(0, 33);
    std::ofstream(folder.file("text.png"), std::ios::binary) << "not a picture at all";
    GdkPixbuf* fine = PicturePreview::decode(folder.file("fine.png"), 128, nullptr);
    EXPECT_NE(fine, nullptr) << "a side of the game's limit is fine";
    if (fine != nullptr) g_object_unref(fine);
    for (const Case& c : {Case{"a side over the game's limit", folder.file("wide.png"), nullptr},
                          Case{"a JPEG side over it", folder.file("wide.jpg"), nullptr},
                          Case{"a progressive JPEG over the memory limit", folder.file("bomb.jpg"), nullptr},
                          Case{"a header claiming 20000 a side", folder.file("header.png"), nullptr},
                          Case{"a PNG without its pixels", folder.file("cut.png"), nullptr},
                          Case{"text named .png", folder.file("text.png"), nullptr},
                          Case{"a named pipe: not waited on", pipe, nullptr},
                          Case{"a folder", folder.path(), nullptr},
                          Case{"missing", folder.file("missing.png"), nullptr},
                          Case{"cancelled", folder.file("fine.png"), cancelled}}) {
        SCOPED_TRACE(c.what);
        GdkPixbuf* preview = PicturePreview::decode(c.path, 128, c.cancel);
        EXPECT_EQ(preview, nullptr);
        if (preview != nullptr) g_object_unref(preview);
    }
    g_object_unref(cancelled);
}

// ---- the suite's own screen

// Starts a program with its output thrown away; -1 when it cannot be.
pid_t spawnQuietly(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

void endProcess(pid_t& pid)
{
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    pid = -1;
}

Atom atom(Display* x, const char* name) { return XInternAtom(x, name, False); }

// A property of 32-bit items (windows, atoms, cardinals).
std::vector<unsigned long> property(Display* x, Window window, const char* name, Atom type)
{
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> items;
    if (XGetWindowProperty(x, window, atom(x, name), 0, 1024, False, type, &actualType, &format, &count, &after,
                           &data) == Success &&
        data != nullptr) {
        if (format == 32) {
            const auto* longs = reinterpret_cast<const unsigned long*>(data);
            items.assign(longs, longs + count);
        }
        XFree(data);
    }
    return items;
}

// An Xvfb of the suite's own under openbox, and a connection to it.
class Screen {
public:
    bool start(std::string& why)
    {
        int ready[2];
        if (pipe(ready) != 0) return (why = "no pipe"), false;
        fcntl(ready[0], F_SETFD, FD_CLOEXEC);
        // Xvfb writes the display's number to that descriptor once it listens.
        mServer = spawnQuietly({"Xvfb", "-displayfd", std::to_string(ready[1]), "-screen", "0",
                                std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24",
                                "-nolisten", "tcp"});
        close(ready[1]);
        std::string number;
        char c = 0;
        while (mServer > 0 && read(ready[0], &c, 1) == 1 && c != '\n') number += c;
        close(ready[0]);
        if (number.empty()) return (why = "Xvfb did not start"), false;
        mName = ":" + number;
        // Windows come and go while the tests look at them: an error is an empty answer, not the end.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        mDisplay = XOpenDisplay(mName.c_str());
        if (mDisplay == nullptr) return (why = "no connection to " + mName), false;
        int event = 0;
        int error = 0;
        int major = 0;
        int minor = 0;
        if (!XTestQueryExtension(mDisplay, &event, &error, &major, &minor)) return (why = "no XTEST"), false;
        const std::string before = std::getenv("DISPLAY") != nullptr ? std::getenv("DISPLAY") : "";
        setenv("DISPLAY", mName.c_str(), 1);
        mManager = spawnQuietly({"openbox"});
        setenv("DISPLAY", before.c_str(), 1);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (property(mDisplay, DefaultRootWindow(mDisplay), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).empty()) {
            if (mManager <= 0 || std::chrono::steady_clock::now() > end) return (why = "openbox did not start"), false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }
    void stop()
    {
        if (mDisplay != nullptr) XCloseDisplay(mDisplay);
        mDisplay = nullptr;
        endProcess(mManager);
        endProcess(mServer);
    }

    Display* x() const { return mDisplay; }
    const std::string& name() const { return mName; }

private:
    pid_t mServer = -1;
    pid_t mManager = -1;
    Display* mDisplay = nullptr;
    std::string mName;
};

// Sets environment variables for a test and restores them after it.
class Environment {
public:
    ~Environment()
    {
        for (auto it = mSaved.rbegin(); it != mSaved.rend(); ++it) {
            if (it->second) setenv(it->first.c_str(), it->second->c_str(), 1);
            else unsetenv(it->first.c_str());
        }
    }
    void set(const std::string& name, const std::string& value)
    {
        const char* old = std::getenv(name.c_str());
        mSaved.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
        setenv(name.c_str(), value.c_str(), 1);
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> mSaved;
};

// Message 53, the import the garage turns into a skin.
class Imports : public Orvane::MessageReceiver {
public:
    Imports() : MessageReceiver(~0) {}
    bool messageRx(const Orvane::Message& m) override
    {
        if (dynamic_cast<const Plonko::Message_ImportMaterialWithImg*>(&m) != nullptr) ++count;
        return false;
    }
    int count = 0;
};

struct Answer {
    int count = 0;
    ImagePicker::Outcome outcome = ImagePicker::Outcome::Unavailable;
    std::string path;
};

class DesktopChooser : public DesktopPages {
protected:
    static void SetUpTestSuite()
    {
        DesktopPages::SetUpTestSuite();
        sScreen = new Screen();
        sScreenReady = sScreen->start(sWhyNoScreen);
        const char* display = std::getenv("DISPLAY");
        sDisplayBefore = display != nullptr ? display : "";
        // Every helper of the suite starts on it.
        if (sScreenReady) setenv("DISPLAY", sScreen->name().c_str(), 1);
    }
    static void TearDownTestSuite()
    {
        setenv("DISPLAY", sDisplayBefore.c_str(), 1);
        sScreen->stop();
        delete sScreen;
        sScreen = nullptr;
        DesktopPages::TearDownTestSuite();
    }

    void SetUp() override
    {
        ASSERT_TRUE(sScreenReady) << sWhyNoScreen;
        DesktopPages::SetUp();
        x = sScreen->x();
        // The player's folders: a home and a pictures folder named in the
        // XDG user folders file, as xdg-user-dirs writes it.
        home = folder.path() + "/home";
        pictures = home + "/Bilder";
        std::filesystem::create_directories(pictures);
        std::filesystem::create_directories(folder.path() + "/config");
        std::ofstream(folder.path() + "/config/user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
        env.set("HOME", home);
        env.set("XDG_CONFIG_HOME", folder.path() + "/config");
        // Without a session bus, as in a bare X session.
        env.set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + folder.path() + "/no-bus");
    }
    void TearDown() override
    {
        DesktopPages::TearDown();
        if (mGame != 0) XDestroyWindow(x, mGame);
        if (x != nullptr) XSync(x, False);
    }

    // The game's window: a real X window, handed to the helper.
    Window gameWindow()
    {
        if (mGame != 0) return mGame;
        mGame = XCreateSimpleWindow(x, DefaultRootWindow(x), 40, 40, 480, 320, 0, 0, 0x336699);
        XStoreName(x, mGame, "Plonko 3");
        XMapWindow(x, mGame);
        XSync(x, False);
        turnUntil([&] { return viewable(mGame); }, 5.0);
        helper->setGameWindow(mGame, 40, 40, 480, 320);
        return mGame;
    }

    // Starts the helper with its console in a file of the test's folder.
    void startHelperWithConsole()
    {
        helper->stop();
        const std::string console = folder.path() + "/console.txt";
        const int file = open(console.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(file, 0);
        std::fflush(stderr);
        const int saved = dup(2);
        dup2(file, 2);
        std::string reason;
        const bool started = helper->ensureRunning(reason);
        dup2(saved, 2);
        close(saved);
        close(file);
        ASSERT_TRUE(started) << reason;
    }
    // The console's lines that are warnings, criticals or sanitizer reports.
    std::vector<std::string> consoleComplaints()
    {
        std::ifstream in(folder.path() + "/console.txt");
        std::vector<std::string> complaints;
        for (std::string line; std::getline(in, line);) {
            for (const char* mark : {"-WARNING **", "-CRITICAL **", "-ERROR **", "dconf", "Sanitizer", "runtime error"}) {
                if (line.find(mark) != std::string::npos) {
                    complaints.push_back(line);
                    break;
                }
            }
        }
        return complaints;
    }

    void pick(Platform::DesktopImagePicker& picker, Answer& answer)
    {
        answer = Answer();
        picker.pick([&answer](ImagePicker::Outcome outcome, const std::string& path) {
            ++answer.count;
            answer.outcome = outcome;
            answer.path = path;
        });
    }

    bool viewable(Window window)
    {
        XWindowAttributes attributes;
        return XGetWindowAttributes(x, window, &attributes) != 0 && attributes.map_state == IsViewable;
    }
    // The chooser's window among the window manager's clients, once shown; 0 until then.
    Window chooserWindow()
    {
        const std::vector<unsigned long> clients =
            property(x, DefaultRootWindow(x), "_NET_CLIENT_LIST", XA_WINDOW);
        for (unsigned long client : clients) {
            const auto pid = property(x, client, "_NET_WM_PID", XA_CARDINAL);
            if (pid.empty() || static_cast<pid_t>(pid[0]) != helper->pid()) continue;
            char* name = nullptr;
            const bool named = XFetchName(x, client, &name) != 0 && name != nullptr;
            const bool chooser = named && std::strcmp(name, kChooserTitle) == 0;
            if (name != nullptr) XFree(name);
            if (chooser && viewable(client)) return client;
        }
        return 0;
    }
    // Waits for the chooser and gives it the keyboard as a click on it would.
    Window focusedChooser()
    {
        Window chooser = 0;
        if (!turnUntil([&] { return (chooser = chooserWindow()) != 0; })) return 0;
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = chooser;
        event.xclient.message_type = atom(x, "_NET_ACTIVE_WINDOW");
        event.xclient.format = 32;
        event.xclient.data.l[0] = 2;  // from a pager: always honoured
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(x, DefaultRootWindow(x), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
        XSync(x, False);
        const bool active = turnUntil(
            [&] {
                const auto now = property(x, DefaultRootWindow(x), "_NET_ACTIVE_WINDOW", XA_WINDOW);
                return !now.empty() && now[0] == chooser;
            },
            5.0);
        return active ? chooser : 0;
    }
    void key(KeySym symbol, KeySym modifier = NoSymbol)
    {
        const KeyCode code = XKeysymToKeycode(x, symbol);
        const KeyCode held = modifier != NoSymbol ? XKeysymToKeycode(x, modifier) : 0;
        if (held != 0) XTestFakeKeyEvent(x, held, True, CurrentTime);
        XTestFakeKeyEvent(x, code, True, CurrentTime);
        XTestFakeKeyEvent(x, code, False, CurrentTime);
        if (held != 0) XTestFakeKeyEvent(x, held, False, CurrentTime);
        XSync(x, False);
    }
    // The window manager's close (the title bar's X, Alt+F4): it sends the
    // window WM_DELETE_WINDOW.
    void closeByWindowManager(Window window)
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = atom(x, "_NET_CLOSE_WINDOW");
        event.xclient.format = 32;
        event.xclient.data.l[0] = CurrentTime;
        event.xclient.data.l[1] = 2;
        XSendEvent(x, DefaultRootWindow(x), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
        XSync(x, False);
    }
    // Pixels of the window near the given colour, as the screen shows them.
    int pixelsOf(Window window, Rgb colour)
    {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(x, window, &attributes) == 0) return -1;
        XImage* image = XGetImage(x, window, 0, 0, static_cast<unsigned>(attributes.width),
                                  static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
        if (image == nullptr) return -1;
        int count = 0;
        for (int py = 0; py < image->height; ++py) {
            for (int px = 0; px < image->width; ++px) {
                const unsigned long p = XGetPixel(image, px, py);
                const int r = int((p & image->red_mask) >> 16);
                const int g = int((p & image->green_mask) >> 8);
                const int b = int(p & image->blue_mask);
                count += std::abs(r - colour.r) < 40 && std::abs(g - colour.g) < 40 && std::abs(b - colour.b) < 40;
            }
        }
        XDestroyImage(image);
        return count;
    }
    // The most memory the helper has held, in KB.
    long peakKb()
    {
        std::ifstream status("/proc/" + std::to_string(helper->pid()) + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
        return -1;
    }

    static Screen* sScreen;
    static bool sScreenReady;
    static std::string sWhyNoScreen;
    static std::string sDisplayBefore;

    Display* x = nullptr;
    Environment env;
    std::string home;
    std::string pictures;
    Window mGame = 0;
};

Screen* DesktopChooser::sScreen = nullptr;
bool DesktopChooser::sScreenReady = false;
std::string DesktopChooser::sWhyNoScreen;
std::string DesktopChooser::sDisplayBefore;

// A preview shows: many of its pixels on the screen. A few dozen are a file icon's.
const int kPreviewShown = 2000;
const int kPreviewGone = 200;

TEST_F(DesktopChooser, OpensInThePlayersPicturesFolderFittingTheScreenAndAboveTheGameWindowOnly)
{
    const Window game = gameWindow();
    Platform::DesktopImagePicker picker(*helper);
    struct Case {
        const char* what;
        std::string userDirs;  // the XDG user folders file; empty: none
        std::string opensIn;
    };
    for (const Case& c : {Case{"the pictures folder named", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", pictures},
                          Case{"no pictures folder named: home", "", home},
                          Case{"a pictures folder that is not there: home",
                               "XDG_PICTURES_DIR=\"$HOME/Fotos\"\n", home}}) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(folder.path() + "/config/user-dirs.dirs");
        if (!c.userDirs.empty()) std::ofstream(folder.path() + "/config/user-dirs.dirs") << c.userDirs;
        // First in its folder's list, before the folder "Bilder" in home.
        for (const std::string& f : {pictures, home}) std::filesystem::remove(f + "/a-mine.png");
        ASSERT_TRUE(writePng(c.opensIn + "/a-mine.png", 60, 40, kMagenta));
        helper->stop();  // the helper reads the folders when it starts
        Answer answer;
        pick(picker, answer);
        const Window chooser = focusedChooser();
        ASSERT_NE(chooser, 0u) << "the chooser shows and takes the keyboard";

        const auto state = property(x, chooser, "_NET_WM_STATE", XA_ATOM);
        EXPECT_EQ(std::count(state.begin(), state.end(), atom(x, "_NET_WM_STATE_ABOVE")), 0)
            << "not above every other program";
        Window parent = 0;
        EXPECT_TRUE(XGetTransientForHint(x, chooser, &parent));
        EXPECT_EQ(parent, game) << "above the game's window, as its transient";
        // Frame and all on the screen.
        XWindowAttributes attributes;
        ASSERT_TRUE(XGetWindowAttributes(x, chooser, &attributes));
        int left = 0;
        int top = 0;
        Window child = 0;
        XTranslateCoordinates(x, chooser, DefaultRootWindow(x), 0, 0, &left, &top, &child);
        auto frame = property(x, chooser, "_NET_FRAME_EXTENTS", XA_CARDINAL);
        frame.resize(4, 0);  // left, right, top, bottom
        EXPECT_GE(left - long(frame[0]), 0);
        EXPECT_GE(top - long(frame[2]), 0);
        EXPECT_LE(left + attributes.width + long(frame[1]), kScreenWidth);
        EXPECT_LE(top + attributes.height + long(frame[3]), kScreenHeight);
        // Sized by the chooser for this screen, with room around it, not
        // squeezed onto the whole screen by the window manager.
        EXPECT_LE(attributes.width, kScreenWidth * 9 / 10);
        EXPECT_LE(attributes.height, kScreenHeight * 9 / 10);
        EXPECT_GE(attributes.width, kScreenWidth / 2) << "still a chooser's size";
        EXPECT_GE(attributes.height, kScreenHeight / 2);

        // The folder's one picture is the last in the list, after any folder:
        // End selects it (again, until the folder has loaded), Return takes it.
        ASSERT_TRUE(turnUntil(
            [&] {
                key(XK_End);
                return turnUntil([&] { return pixelsOf(chooser, kMagenta) > kPreviewShown; }, 1.0);
            },
            kPatience))
            << "the picture of the folder it opened in is previewed";
        key(XK_Return);
        ASSERT_TRUE(turnUntil([&] { return answer.count > 0; }));
        EXPECT_EQ(answer.outcome, ImagePicker::Outcome::Picked);
        EXPECT_EQ(answer.path, c.opensIn + "/a-mine.png");
    }
}

TEST_F(DesktopChooser, AHugeBrokenOrBombPictureGetsNoPreviewCostsNoMemoryAndTheChooserAnswersOn)
{
    // In the list's order: each picture's preview shows or not, so each
    // selection is seen to change the screen.
    struct Case {
        std::string name;
        std::function<bool(const std::string&)> write;
        bool previewed;
    };
    const std::vector<Case> cases = {
        {"a-small.png", [](const std::string& p) { return writePng(p, 300, 200, kMagenta); }, true},
        {"b-20000-header.png",
         [](const std::string& p) {
             std::ofstream(p, std::ios::binary) << pngHeaderOnly(20000, 20000);
             return true;
         },
         false},
        // Within the game's limits, 108 MB as whole pixels.
        {"c-6000.png", [](const std::string& p) { return writePng(p, 6000, 6000, kMagenta); }, true},
        {"d-broken.png",
         [](const std::string& p) {
             std::ofstream(p, std::ios::binary) << pngHeaderOnly(64, 64).substr(0, 20) << "not a picture";
             return true;
         },
         false},
        {"e-photo.jpg",
         [](const std::string& p) {
             std::ofstream(p, std::ios::binary) << jpeg(400, 300, kMagenta, false);
             return true;
         },
         true},
        {"f-bomb.jpg",
         [](const std::string& p) {
             const std::string bomb = progressiveBomb();
             std::ofstream(p, std::ios::binary) << bomb;
             return !bomb.empty() && bomb.size() < 2000;
         },
         false},
    };
    for (const Case& c : cases) ASSERT_TRUE(c.write(pictures + "/" + c.name)) << c.name;

    Platform::DesktopImagePicker picker(*helper);
    Answer answer;
    pick(picker, answer);
    const Window chooser = focusedChooser();
    ASSERT_NE(chooser, 0u);
    ASSERT_TRUE(turnUntil(
        [&] {
            key(XK_Home);
            return turnUntil([&] { return pixelsOf(chooser, kMagenta) > kPreviewShown; }, 1.0);
        },
        kPatience))
        << "the first picture is previewed";
    const long before = peakKb();
    ASSERT_GT(before, 0);
    for (std::size_t i = 1; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        key(XK_Down);
        EXPECT_TRUE(turnUntil([&] {
            const int shown = pixelsOf(chooser, kMagenta);
            return cases[i].previewed ? shown > kPreviewShown : shown < kPreviewGone;
        })) << (cases[i].previewed ? "previewed" : "no preview");
    }
    const long grown = peakKb() - before;
    EXPECT_LT(grown, 40 * 1024) << "KB more at the helper's peak than before the pictures were previewed";

    // The dialog still answers at once; it has not been decoding on its own thread.
    const auto pressed = std::chrono::steady_clock::now();
    key(XK_Escape);
    ASSERT_TRUE(turnUntil([&] { return answer.count > 0; }));
    EXPECT_LT(std::chrono::steady_clock::now() - pressed, std::chrono::seconds(10));
    EXPECT_EQ(answer.outcome, ImagePicker::Outcome::Cancelled);
    EXPECT_EQ(answer.count, 1);
}

TEST_F(DesktopChooser, EscapeAndTheWindowManagersCloseAreEachACancelWithoutAWarningAndTheNextPickWorks)
{
    ASSERT_TRUE(writePng(pictures + "/mine.png", 60, 40, kMagenta));
    gameWindow();
    startHelperWithConsole();
    Platform::DesktopImagePicker picker(*helper);
    struct Case {
        const char* what;
        std::function<void(Window)> close;
    };
    for (const Case& c : {Case{"Escape", [&](Window) { key(XK_Escape); }},
                          Case{"the window manager's close", [&](Window w) { closeByWindowManager(w); }}}) {
        SCOPED_TRACE(c.what);
        Answer answer;
        pick(picker, answer);
        const Window chooser = focusedChooser();
        ASSERT_NE(chooser, 0u);
        c.close(chooser);
        ASSERT_TRUE(turnUntil([&] { return answer.count > 0; }));
        EXPECT_EQ(answer.outcome, ImagePicker::Outcome::Cancelled);
        ASSERT_TRUE(turnUntil([&] { return chooserWindow() == 0; }, 5.0)) << "the dialog is gone";
        turnUntil([&] { return false; }, 0.3);
        EXPECT_EQ(answer.count, 1) << "exactly once";
    }
    // The same helper picks again.
    Answer answer;
    pick(picker, answer);
    const Window chooser = focusedChooser();
    ASSERT_NE(chooser, 0u);
    ASSERT_TRUE(turnUntil(
        [&] {
            key(XK_Home);
            return turnUntil([&] { return pixelsOf(chooser, kMagenta) > kPreviewShown; }, 1.0);
        },
        kPatience));
    key(XK_Return);
    ASSERT_TRUE(turnUntil([&] { return answer.count > 0; }));
    EXPECT_EQ(answer.path, pictures + "/mine.png");
    EXPECT_TRUE(helper->isRunning());
    EXPECT_EQ(consoleComplaints(), std::vector<std::string>());
}

TEST_F(DesktopChooser, WithoutASessionBusAChooserTypedInAndAPageShownPrintNoWarning)
{
    startHelperWithConsole();
    Platform::DesktopImagePicker picker(*helper);
    Answer answer;
    pick(picker, answer);
    const Window chooser = focusedChooser();
    ASSERT_NE(chooser, 0u);
    // Typing starts the location entry: GTK complained of that on its "Recent" list.
    turnUntil([&] { return false; }, 0.5);
    for (KeySym k : {XK_slash, XK_t, XK_m, XK_p, XK_slash}) key(k);
    // The first Escape may only close the entry's completions.
    ASSERT_TRUE(turnUntil([&] {
        key(XK_Escape);
        return turnUntil([&] { return answer.count > 0; }, 1.0);
    }));
    EXPECT_EQ(answer.outcome, ImagePicker::Outcome::Cancelled);

    peer.answer("web", pageAnswer("plonko3://pagedidload"));
    controller->presentFullScreenWebView(peer.webHost() + "/plonko3/profile/");
    ASSERT_TRUE(turnUntil([&] { return !controller->getLoadingIndicator().isShown(); })) << "the page loaded";
    controller->dismissFullScreenWebView();
    turnUntil([&] { return false; }, 0.5);
    EXPECT_TRUE(helper->isRunning());
    EXPECT_EQ(consoleComplaints(), std::vector<std::string>());
}

TEST_F(DesktopChooser, ACancelledPickFromTheGarageChangesNoSkinAndImportsNothing)
{
    std::filesystem::create_directories(folder.path() + "/Materials");
    Platform::DesktopImagePicker picker(*helper);
    controller->setImagePicker(&picker);
    Plonko::GameSettings::SelectedMaterial = Plonko::MaterialInfo("car_lime.jpg", true, false);
    Imports imports;
    Orvane::GameScreen* top = Orvane::ScreenManager::peekTop();
    int cancels = 0;
    const int listener = helper->addListener([&](const std::vector<std::string>& f) { cancels += f[0] == "cancelled"; });

    // Twice: the first cancel leaves the import ready for the next press.
    for (int press = 1; press <= 2; ++press) {
        SCOPED_TRACE(press);
        Orvane::BroadcastManager::getInstancePtr()->messageTx(Plonko::Message_ShowImportMaterialRequest(10, 20, 30, 30));
        const Window chooser = focusedChooser();
        ASSERT_NE(chooser, 0u) << "the garage's button opened the chooser";
        key(XK_Escape);
        ASSERT_TRUE(turnUntil([&] { return cancels == press; }));
        turnUntil([&] { return false; }, 0.5);
    }
    helper->removeListener(listener);
    controller->setImagePicker(nullptr);
    EXPECT_EQ(imports.count, 0) << "no import broadcast";
    EXPECT_FALSE(std::filesystem::exists(folder.path() + "/Materials/imported.png"));
    EXPECT_EQ(Plonko::GameSettings::SelectedMaterial.mFilename, "car_lime.jpg");
    EXPECT_TRUE(Plonko::GameSettings::SelectedMaterial.mBuiltIn);
    EXPECT_EQ(Orvane::ScreenManager::peekTop(), top) << "no notice: a cancel says nothing";
}

} // namespace
} // namespace DesktopChooserTests
} // namespace desktop
