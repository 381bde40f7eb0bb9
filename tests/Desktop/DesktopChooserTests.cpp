// The picture chooser of the real desktop helper as a player meets it, on
// the suite's own screen under openbox (DesktopChooserFixture): what the
// player sees read back from X (window properties, frames, the preview's
// pixels), what the helper costs from /proc, and what it prints from its
// console (its stderr, which the web engine's processes share) kept in a file.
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

#include "Desktop/PicturePreview.h"
#include "Orvane/Graphics/TestFiles.h"

// Last: it brings Xlib, whose macros would break the headers above.
#include "Desktop/DesktopChooserFixture.h"

namespace desktop {
namespace DesktopChooserTests {
namespace {

// ---- pictures the tests write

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
            if (c.right.a == 0) {
                EXPECT_EQ(right.a, 0) << y;
            }
            else EXPECT_TRUE(near(right, c.right, c.tolerance)) << y << ": " << right.r << " " << right.g << " "
                                                               << right.b << " " << right.a;
        }
        g_object_unref(preview);
    }
}

TEST(PicturePreview, RefusesWhatTheGameRefusesWhatIsNoPictureAndACancelledDecodeSayingWhyToThePlayer)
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
        std::string why;  // what the preview area says; nothing for what is no file of the player's
    };
    const std::string tooLarge = "Too large to use";
    const std::string unreadable = "Not a picture we can read";
    ASSERT_TRUE(writePng(folder.file("wide.png"), 8193, 2, kMagenta));
    ASSERT_TRUE(writePng(folder.file("fine.png"), 8192, 2, kMagenta));
    std::ofstream(folder.file("wide.jpg"), std::ios::binary) << jpeg(8200, 8, kMagenta, false);
    std::ofstream(folder.file("bomb.jpg"), std::ios::binary) << progressiveBomb();
    // A kilobyte that made the decoder work for seconds.
    ASSERT_TRUE(
        TestFiles::writeBytes(folder.file("refined.jpg"), TestFiles::arithmeticRefinementBomb(2048, 2048, 72)));
    std::ofstream(folder.file("header.png"), std::ios::binary) << pngHeaderOnly(20000, 20000);
    std::ofstream(folder.file("cut.png"), std::ios::binary) << pngHeaderOnly(64, 64).substr(0, 33);
    std::ofstream(folder.file("text.png"), std::ios::binary) << "not a picture at all";
    std::string why = "left over";
    GdkPixbuf* fine = PicturePreview::decode(folder.file("fine.png"), 128, nullptr, &why);
    EXPECT_NE(fine, nullptr) << "a side of the game's limit is fine";
    EXPECT_EQ(why, "");
    if (fine != nullptr) g_object_unref(fine);
    for (const Case& c : {Case{"a side over the game's limit", folder.file("wide.png"), nullptr, tooLarge},
                          Case{"a JPEG side over it", folder.file("wide.jpg"), nullptr, tooLarge},
                          Case{"a progressive JPEG over the memory limit", folder.file("bomb.jpg"), nullptr, tooLarge},
                          Case{"an arithmetic-coded JPEG refining every coefficient 72 times",
                               folder.file("refined.jpg"), nullptr, tooLarge},
                          Case{"a header claiming 20000 a side, and no pixels", folder.file("header.png"), nullptr,
                               unreadable},
                          Case{"a PNG without its pixels", folder.file("cut.png"), nullptr, unreadable},
                          Case{"text named .png", folder.file("text.png"), nullptr, unreadable},
                          Case{"a named pipe: not waited on", pipe, nullptr, ""},
                          Case{"a folder", folder.path(), nullptr, ""},
                          Case{"missing", folder.file("missing.png"), nullptr, ""},
                          Case{"cancelled", folder.file("fine.png"), cancelled, ""}}) {
        SCOPED_TRACE(c.what);
        why = "left over";
        GdkPixbuf* preview = PicturePreview::decode(c.path, 128, c.cancel, &why);
        EXPECT_EQ(preview, nullptr);
        EXPECT_EQ(why, c.why);
        if (preview != nullptr) g_object_unref(preview);
    }
    g_object_unref(cancelled);
}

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
    // Where the game's export of a skin writes (the same folders, found the
    // same way), when that folder is there; else the home.
    for (const Case& c : {Case{"the pictures folder named", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", pictures},
                          Case{"no pictures folder named, none in the home: home", "", home},
                          Case{"a pictures folder that is not there: home",
                               "XDG_PICTURES_DIR=\"$HOME/Fotos\"\n", home},
                          Case{"no pictures folder named: Pictures in the home", "", home + "/Pictures"}}) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(folder.path() + "/config/user-dirs.dirs");
        if (!c.userDirs.empty()) std::ofstream(folder.path() + "/config/user-dirs.dirs") << c.userDirs;
        std::filesystem::create_directories(c.opensIn);
        // The last in its folder's list, after the folders "Bilder" and "Pictures" in home.
        for (const std::string& f : {pictures, home, home + "/Pictures"}) std::filesystem::remove(f + "/a-mine.png");
        ASSERT_TRUE(writePng(c.opensIn + "/a-mine.png", 60, 40, kMagenta));
        helper->stop();  // each case in a helper of its own, as in a new session of the game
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
        ASSERT_TRUE(pressUntil(XK_End, [&] { return pixelsOf(chooser, kMagenta) > kPreviewShown; }))
            << "the picture of the folder it opened in is previewed";
        key(XK_Return);
        ASSERT_TRUE(framedAsItComes(kMagenta));
        ASSERT_TRUE(turnUntil([&] { return answer.count > 0; }));
        EXPECT_EQ(answer.outcome, ImagePicker::Outcome::Picked);
        EXPECT_EQ(answer.path, c.opensIn + "/a-mine.png");
        EXPECT_TRUE(answer.square.has_value()) << "framed";
    }
}

TEST_F(DesktopChooser, AWidePicturesPreviewFitsTheRoomTheDialogGivesItWithinTheDialog)
{
    // A wide picture (8 to 1) under a short name, and one under a name long
    // enough that the chooser widens the room beside its list for the name
    // above the preview; each of two colours, its left half one and its
    // right half the other.
    struct Picture {
        std::string name;
        Rgba left, right;
    };
    const std::vector<Picture> wide = {
        {"a-wide.png", {255, 0, 255, 255}, {0, 200, 0, 255}},
        {"b-a-wide-picture-whose-name-widens-the-room-for-its-preview.png", {0, 220, 220, 255}, {230, 230, 0, 255}},
    };
    for (const Picture& p : wide) {
        ASSERT_TRUE(writeHalves(pictures + "/" + p.name, 2000, 250, p.left, p.right, Layout::Rgb));
    }
    gameWindow();
    Platform::DesktopImagePicker picker(*helper);
    Answer answer;
    pick(picker, answer);
    const Window chooser = focusedChooser();
    ASSERT_NE(chooser, 0u);
    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(x, chooser, &attributes));
    // Where each half of a picture shows on the dialog: its columns and rows.
    struct Box {
        int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
        int width() const { return right - left + 1; }
        int height() const { return bottom - top + 1; }
    };
    auto halves = [&](const Picture& p, Box& left, Box& right) {
        left = Box();
        right = Box();
        const auto near = [](int r, int g, int b, const Rgba& c) {
            return std::abs(r - c.r) < 40 && std::abs(g - c.g) < 40 && std::abs(b - c.b) < 40;
        };
        return eachPixel(chooser, [&](int px, int py, int r, int g, int b) {
            Box* box = near(r, g, b, p.left) ? &left : near(r, g, b, p.right) ? &right : nullptr;
            if (box == nullptr) return;
            box->left = std::min(box->left, px);
            box->right = std::max(box->right, px);
            box->top = std::min(box->top, py);
            box->bottom = std::max(box->bottom, py);
        }) && left.width() > 0 && right.width() > 0;
    };
    std::vector<int> widths;
    for (std::size_t i = 0; i < wide.size(); ++i) {
        const Picture& p = wide[i];
        SCOPED_TRACE(p.name);
        Box left;
        Box right;
        // Home selects the first, Down the next (again, until the folder has loaded).
        ASSERT_TRUE(pressUntil(i == 0 ? XK_Home : XK_Down, [&] { return halves(p, left, right); }))
            << "the picture is previewed";
        // Once it has settled: the room may come after the picture.
        turnUntil([] { return false; }, 0.5);
        ASSERT_TRUE(halves(p, left, right));
        EXPECT_NEAR(left.width(), right.width(), 2) << "the whole picture, both halves alike";
        EXPECT_NEAR(right.left, left.right + 1, 2) << "side by side";
        EXPECT_NEAR(left.height(), right.height(), 1);
        EXPECT_NEAR(left.width() + right.width(), 8 * left.height(), 10) << "the picture's shape";
        // Clear of the dialog's right edge, by at least the margin its buttons keep there.
        EXPECT_LE(right.right, attributes.width - 1 - 6) << "in a dialog " << attributes.width << " wide";
        widths.push_back(left.width() + right.width());
    }
    ASSERT_EQ(widths.size(), 2u);
    EXPECT_GT(widths[1], widths[0] * 3 / 2) << "the picture takes the wider room";

    key(XK_Escape);
    ASSERT_TRUE(turnUntil([&] { return answer.count > 0; }));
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
    ASSERT_TRUE(pressUntil(XK_Home, [&] { return pixelsOf(chooser, kMagenta) > kPreviewShown; }))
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

    // The dialog still answers: it has not been decoding on its own thread.
    key(XK_Escape);
    ASSERT_TRUE(turnUntil([&] { return answer.count > 0; })) << "the dialog answered Escape";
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
        ASSERT_TRUE(turnUntil([&] { return chooserWindow() == 0; })) << "the dialog is gone";
        turnUntil([&] { return false; }, 0.3);
        EXPECT_EQ(answer.count, 1) << "exactly once";
    }
    // The same helper picks again.
    Answer answer;
    pick(picker, answer);
    const Window chooser = focusedChooser();
    ASSERT_NE(chooser, 0u);
    ASSERT_TRUE(pressUntil(XK_Home, [&] { return pixelsOf(chooser, kMagenta) > kPreviewShown; }));
    key(XK_Return);
    ASSERT_TRUE(framedAsItComes(kMagenta));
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
    ASSERT_TRUE(pressUntil(XK_Escape, [&] { return answer.count > 0; }));
    EXPECT_EQ(answer.outcome, ImagePicker::Outcome::Cancelled);

    peer.answer("web", pageAnswer("plonko3://pagedidload"));
    controller->presentFullScreenWebView(peer.webHost() + "/plonko3/profile/");
    ASSERT_TRUE(turnUntil([&] { return !controller->getLoadingIndicator().isShown(); })) << "the page loaded";
    controller->dismissFullScreenWebView();
    turnUntil([&] { return false; }, 0.5);
    EXPECT_TRUE(helper->isRunning());
    EXPECT_EQ(consoleComplaints(), std::vector<std::string>());
}

} // namespace
} // namespace DesktopChooserTests
} // namespace desktop
