/*
 * Chooses the size and mode the game's window opens with, and keeps both current in the user
 * defaults while it runs. opening reads the two keys that the event side writes. A size change
 * goes into the defaults in memory only, while a full-screen toggle also calls synchronize, which
 * writes the latest size with it.
 */
#include "Platform/WindowPlacement.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include <SDL.h>

#include "Platform/GLWindow.h"
#include "Platform/UserDefaults.h"

namespace Platform {

namespace {

// The largest side a kept size may give: beyond any desktop of today.
constexpr long kLargestSide = 16384;

// "WIDTHxHEIGHT" of whole numbers from 1; false for anything else.
bool readSize(const std::string& text, int& width, int& height)
{
    // Splits at the first x: "1280x720" gives 1280 and 720, while "1280x720x2" leaves "720x2",
    // which the digit check refuses. width may already be set when the height fails, so the caller
    // must go by the result.
    const std::size_t x = text.find('x');
    if (x == std::string::npos) return false;
    const auto side = [](const std::string& digits, int& out) {
        if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) return false;
        // strtol reports a number too large for long only through errno, which it does not clear
        // itself.
        errno = 0;
        const long value = std::strtol(digits.c_str(), nullptr, 10);
        if (errno != 0 || value < 1 || value > kLargestSide) return false;
        out = static_cast<int>(value);
        return true;
    };
    return side(text.substr(0, x), width) && side(text.substr(x + 1), height);
}

} // namespace

WindowPlacement::Opening WindowPlacement::opening(const UserDefaults& defaults, int width, int height,
                                                  bool sizeGiven, const Orvane::Vector2& room)
{
    Opening open{width, height, false};
    // A size asked for skips the kept full screen and the cut to the room as well.
    if (sizeGiven) return open;
    open.fullScreen = defaults.getBool(kFullScreenKey);
    int keptWidth = 0;
    int keptHeight = 0;
    if (readSize(defaults.getString(kSizeKey), keptWidth, keptHeight)) {
        open.width = keptWidth;
        open.height = keptHeight;
    }
    // A size kept on a larger desktop than this one's (another monitor, a
    // lower resolution) would reach past its edges, its frame too.
    if (room.X >= 1.0f && open.width > static_cast<int>(room.X)) {
        open.width = static_cast<int>(room.X);
        open.maximized = true;
    }
    // Each side is cut on its own: a kept 2560x1000 in a room of 1920x1040 opens as 1920x1000,
    // maximised.
    if (room.Y >= 1.0f && open.height > static_cast<int>(room.Y)) {
        open.height = static_cast<int>(room.Y);
        open.maximized = true;
    }
    return open;
}

Orvane::Vector2 WindowPlacement::desktopRoom()
{
    SDL_Rect area{};
    if (SDL_GetDisplayUsableBounds(0, &area) != 0) return Orvane::Vector2();
    return Orvane::Vector2(static_cast<float>(area.w), static_cast<float>(area.h));
}

bool WindowPlacement::isFullScreenKey(std::int32_t keyCode, std::uint16_t modifiers)
{
    // Only these modifier groups count, so Caps Lock or Num Lock being on does not spoil the key.
    const bool alt = (modifiers & KMOD_ALT) != 0;
    const bool others = (modifiers & (KMOD_CTRL | KMOD_SHIFT | KMOD_GUI)) != 0;
    if (keyCode == SDLK_F11) return !alt && !others;
    return (keyCode == SDLK_RETURN || keyCode == SDLK_KP_ENTER) && alt && !others;
}

WindowPlacement::WindowPlacement(GLWindow& window, UserDefaults& defaults) : mWindow(window), mDefaults(defaults) {}

void WindowPlacement::toggleFullScreen()
{
    const bool fullScreen = !mWindow.isFullScreen();
    // The choice is stored only once the window has taken it; a refusal leaves the defaults alone.
    if (!mWindow.setFullScreen(fullScreen)) return;
    mDefaults.setBool(kFullScreenKey, fullScreen);
    mDefaults.synchronize();
}

void WindowPlacement::handleEvent(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_KEYDOWN:
        if (event.key.repeat == 0 && isFullScreenKey(event.key.keysym.sym, event.key.keysym.mod)) toggleFullScreen();
        return;
    case SDL_WINDOWEVENT:
        // Only the window's own size is kept: full screen's is the desktop's.
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && !mWindow.isFullScreen() &&
            event.window.data1 > 0 && event.window.data2 > 0) {
            mDefaults.setString(kSizeKey,
                                std::to_string(event.window.data1) + "x" + std::to_string(event.window.data2));
        }
        return;
    default:
        return;
    }
}

} // namespace Platform
