#pragma once

#include "Plonko/Screens/PlonkoScreen.h"

namespace Plonko {

// What the options and the sharing options share: an overlay that dims what
// lies below, is idle and undrawn while another screen covers it, and writes
// the settings file once when it is left, only when a setting changed.
class OptionsOverlay : public PlonkoScreen {
public:
    explicit OptionsOverlay(unsigned int screenId);

    void exit() override;
    void beingStacked() override;
    void regainedTop() override;
    void update(float dt, bool isTopmost) override;
    void draw(int layer) override;
    // Nothing worth keeping: the shell rebuilds the overlay with its defaults.
    void saveState(Orvane::BinaryWriter& writer) override;
    void restoreState(Orvane::BinaryReader& reader) override;

    bool mActive = false;          // topmost: updates and draws
    bool mSettingsChanged = false; // save on leaving

protected:
    // The end of every enter: active, nothing changed yet, star counter hidden.
    void _entered();
};

} // namespace Plonko
