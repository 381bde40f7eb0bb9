// The game's own window on an X server under a window manager while the
// desktop helper's picture chooser stands over it and the game's frames
// stand still: what the chooser uncovers as it is moved away, and the
// window resized meanwhile, show the game's picture again, not what the
// chooser left there. The pictures are read back from X and held against
// the game window's own picture, read before the chooser opened.
#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// Last: Xlib's macros would break the test framework's headers.
#include <X11/Xutil.h>

#include "Desktop/DesktopGame.h"

namespace desktop {
namespace DesktopStillPictureTests {
namespace {

namespace fs = std::filesystem;

// The game runs at one pixel a point.
const int kWidth = 480;
const int kHeight = 320;
// The garage's photo import button, in points.
const int kImportX = 34;
const int kImportY = 285;
const char* const kChooserTitle = "Choose a picture";

// A box of a picture, in its pixels.
struct Box {
    int left, top, right, bottom;
    int area() const { return (right - left) * (bottom - top); }
};

// The mean colour of each cell of a grid laid over a box of the picture,
// row by row: the garage's small motions between two frames (the car's
// sway, the hatching's drift) hardly change a cell's mean. None when the
// picture does not hold the box.
using Cells = std::vector<std::array<double, 3>>;
Cells cellsOf(const Picture& picture, const Box& box, int across, int down)
{
    if (box.right > picture.width || box.bottom > picture.height) return {};
    Cells cells(std::size_t(across * down), {0.0, 0.0, 0.0});
    const int width = box.right - box.left;
    const int height = box.bottom - box.top;
    for (int py = box.top; py < box.bottom; ++py)
        for (int px = box.left; px < box.right; ++px) {
            const unsigned long p = picture.rgb[std::size_t(py * picture.width + px)];
            auto& cell = cells[std::size_t((py - box.top) * down / height * across + (px - box.left) * across / width)];
            for (int c = 0; c < 3; ++c) cell[std::size_t(c)] += double((p >> (16 - 8 * c)) & 0xff);
        }
    const double pixels = double(box.area()) / (across * down);
    for (auto& cell : cells)
        for (double& channel : cell) channel /= pixels;
    return cells;
}

// Cells whose mean differs from the other's by more than a little in some
// channel; all of them when the grids differ.
int differing(const Cells& a, const Cells& b)
{
    if (a.size() != b.size()) return int(std::max(a.size(), b.size()));
    int count = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        for (int c = 0; c < 3; ++c)
            if (std::abs(a[i][std::size_t(c)] - b[i][std::size_t(c)]) > 24.0) {
                ++count;
                break;
            }
    return count;
}

// Where the window stands on the screen and how large it is.
Box placeOf(Display* x, Window window)
{
    XWindowAttributes attributes{};
    XGetWindowAttributes(x, window, &attributes);
    int rx = 0;
    int ry = 0;
    Window child = 0;
    XTranslateCoordinates(x, window, DefaultRootWindow(x), 0, 0, &rx, &ry, &child);
    return Box{rx, ry, rx + attributes.width, ry + attributes.height};
}

// The helper's shown window of that title; 0 until there is one.
Window titled(Display* x, const char* title)
{
    for (unsigned long client : property(x, DefaultRootWindow(x), "_NET_CLIENT_LIST", XA_WINDOW)) {
        char* name = nullptr;
        const bool same = XFetchName(x, client, &name) != 0 && name != nullptr && std::string(name) == title;
        if (name != nullptr) XFree(name);
        if (same && viewable(x, client)) return client;
    }
    return 0;
}

// Room for the chooser clear of the game's window.
class DesktopStillPicture : public DesktopGameTest<1600, 1200> {
protected:
    // The game in the garage; the helper it starts finds a home and
    // settings of the test's own and no session bus, as in a bare X session.
    void startInTheGarage()
    {
        ASSERT_TRUE(DesktopGame::startedOnce(user));
        std::ofstream(script) << "1 await 0\n2 link plonko3://mycars\n3 await 4\n60 dump\n";
        fs::create_directories(folder.path() + "/home");
        ASSERT_TRUE(game.start(*sScreen,
                               {"--scale", "1", "--script", script, "--dump-stack", stack, "--user-folder", user},
                               {"HOME=" + folder.path() + "/home", "XDG_CONFIG_HOME=" + folder.path() + "/config",
                                "DBUS_SESSION_BUS_ADDRESS=unix:path=" + folder.path() + "/no-bus"},
                               log));
    }
};

} // namespace

TEST_F(DesktopStillPicture, WhatTheChooserUncoversShowsTheGamesPicture)
{
    startInTheGarage();
    Window window = 0;
    ASSERT_TRUE(game.waitFor([&] { return (window = game.window(x)) != 0; })) << readAll(log);
    ASSERT_TRUE(game.waitFor([&] { return readAll(stack) == "frame 60: [4]\n"; }))
        << "the garage did not come: " << readAll(stack) << "\n" << readAll(log);
    const Picture before = pictureOf(x, window);
    ASSERT_EQ(before.width, kWidth);
    click(x, window, kImportX, kImportY);

    // The chooser takes the keyboard: the game's frames stand still.
    Window chooser = 0;
    ASSERT_TRUE(game.waitFor([&] { return (chooser = titled(x, kChooserTitle)) != 0 && active(x, chooser); }))
        << "the chooser was not shown with the focus\n" << readAll(log);
    const Box gameAt = placeOf(x, window);
    const Box chooserAt = placeOf(x, chooser);
    // Where the chooser stood over the game's window, in the window's pixels.
    const Box stood{std::max(0, chooserAt.left - gameAt.left), std::max(0, chooserAt.top - gameAt.top),
                    std::min(kWidth, chooserAt.right - gameAt.left), std::min(kHeight, chooserAt.bottom - gameAt.top)};
    ASSERT_GT(stood.area(), kWidth * kHeight / 4) << "the chooser stands mostly beside the game's window";
    // Cells of about 16 pixels a side over where it stood.
    const int across = (stood.right - stood.left) / 16;
    const int down = (stood.bottom - stood.top) / 16;
    const Cells garage = cellsOf(before, stood, across, down);
    const auto cellsShown = [&](const Box& box) { return cellsOf(pictureOf(x, window), box, across, down); };
    ASSERT_TRUE(game.waitFor([&] { return differing(cellsShown(stood), garage) > across * down / 4; }))
        << "the chooser was not drawn over the game's window";

    XMoveWindow(x, chooser, gameAt.right + 20, gameAt.bottom + 20);
    XSync(x, False);
    ASSERT_TRUE(game.waitFor([&] {
        const Box now = placeOf(x, chooser);
        return now.left >= gameAt.right && now.top >= gameAt.bottom;
    })) << "the chooser did not move";
    EXPECT_TRUE(game.waitFor([&] { return differing(cellsShown(stood), garage) < across * down / 10; }))
        << "what the chooser uncovered";

    // Resized to half its size, the window shows the same picture, halved.
    XResizeWindow(x, window, kWidth / 2, kHeight / 2);
    XSync(x, False);
    const Box halved{stood.left / 2, stood.top / 2, stood.right / 2, stood.bottom / 2};
    EXPECT_TRUE(game.waitFor([&] { return differing(cellsShown(halved), garage) < across * down / 10; }))
        << "the resized window";
    EXPECT_TRUE(active(x, chooser)) << "the chooser lost the keyboard: the game's frames ran meanwhile";
}

} // namespace DesktopStillPictureTests
} // namespace desktop
