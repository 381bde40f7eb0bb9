#pragma once

#include <functional>
#include <string>
#include <vector>

namespace Plonko {

class PlonkoScreen;

// Makes screens by id for code that must start a screen whose class lives
// elsewhere (the game and countdown screens started by the level list, the
// main menu, the replay browser, the leaderboards). The owner of each class
// registers its maker once at start-up; a screen without a maker is not made.
class ScreenFactory {
public:
    // A new screen (made with new) from the given arguments; the meaning of
    // the arguments is the screen's own.
    using Maker = std::function<PlonkoScreen*(const std::vector<std::string>& args)>;

    // Replaces any maker of the id; an empty maker removes it.
    static void registerMaker(unsigned int screenId, Maker maker);
    static bool hasMaker(unsigned int screenId);
    // The new screen, or null (logged) when no maker is registered or it made none.
    static PlonkoScreen* make(unsigned int screenId, const std::vector<std::string>& args = {});
    // Forgets every maker.
    static void clear();
};

} // namespace Plonko
