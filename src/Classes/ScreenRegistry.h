#pragma once

// Hands the shell the game's screens: the makers of the screens it rebuilds
// or starts (the splash, the main menu, the level list), the loading screen
// that preloads a rebuilt stack, the one-button notice, the level starter and
// the overlay's star counter. Called once before the shell starts.
class ScreenRegistry {
public:
    static void registerAll();
};
