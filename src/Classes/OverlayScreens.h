#pragma once

// Hands the game's overlays to the screen factory: the pause and level-end
// overlay (id 8, also the pause panel put over a rebuilt level) and the
// countdown (id 13), and lets the overlay reach the screens it leads to
// through the factory.
class OverlayScreens {
public:
    static void registerMakers();
};
