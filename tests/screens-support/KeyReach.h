#pragma once

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Orvane {
class Widget;
class WidgetManager;
} // namespace Orvane

namespace Plonko {
class PlonkoScreen;
}

namespace PlonkoTest {

// Where the keys of a player reach on the screen on top, found by pressing
// them through the screen manager as the shell delivers them (no frame in
// between: the screen stands still).
//
// A control is what a touch can press: a shown, enabled push button with a
// picture or a text (not one that acts while held, which has a key of its
// own), a switch, a slider, a dial, a list of icons, a palette, or a place of the
// screen made for the keys (a menu's block, the canvas). A list's icons and
// a palette's swatches are its entries: every one must be reached too.
class KeyReach {
public:
    // A control and the entry keys stand on in it (-1: a control without entries).
    using Spot = std::pair<const Orvane::Widget*, int>;

    explicit KeyReach(Plonko::PlonkoScreen& screen);

    // Every control and entry of the screen now.
    std::set<Spot> controls() const;
    // Every spot the arrows reach from the one given, each arrow pressed from
    // every spot reached: a player with a d-pad alone. The focus is left
    // where it was.
    std::set<Spot> byArrows(const Orvane::Widget* from);
    // The controls Tab (or Shift+Tab, step -1) goes through from the first
    // key on, in order, once round (the first one again ends the walk).
    std::vector<const Orvane::Widget*> byTab(int step = 1);
    // What is missing from a set of spots, named by widget id and entry ("" for none).
    std::string missing(const std::set<Spot>& reached) const;

    static bool isControl(const Orvane::Widget& widget);

private:
    Spot _here() const;
    // Puts the focus on the spot as keys left it there.
    void _stand(const Spot& spot);

    Orvane::WidgetManager& mWidgets;
};

} // namespace PlonkoTest
