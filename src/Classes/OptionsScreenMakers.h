#pragma once

// Registers the options, sharing options and star rewards with the
// ScreenFactory (the ids a saved stack rebuilds: 6, 7, 15), and hands the
// options' how to play to the factory's level starter. The credits (20) are
// never rebuilt and are made only by the options.
class OptionsScreenMakers {
public:
    static void registerAll();
};
