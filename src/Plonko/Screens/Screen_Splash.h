#pragma once

#include <functional>
#include <memory>

#include "Plonko/Screens/PlonkoScreen.h"

namespace Orvane {
class Texture;
class Widget_ProgressBar;
} // namespace Orvane

namespace Plonko {

// The first screen: the splash picture on white with a progress bar, loading
// the shared content one piece a frame (the picture, the three atlases, the
// two fonts, the sound list). Once all is loaded and at least kMinimumTime
// has passed since it was entered it starts the on-top overlay and
// broadcasts that start-up is done (once); the shell then replaces the stack.
class Screen_Splash : public PlonkoScreen {
public:
    static constexpr ScreenId kScreenId = SID_SPLASH;
    static constexpr float kMinimumTime = 1.5f;
    static constexpr int kAtlasCount = 3;
    static constexpr int kFontCount = 2;

    // Seconds on a monotonic clock; a fixed-step run hands in its own.
    using Clock = std::function<double()>;
    static void setClock(Clock clock);
    static double now();

    Screen_Splash();

    void enter() override;
    void exit() override;
    void update(float dt, bool isTopmost) override;
    void draw(int layer) override;
    void saveState(Orvane::BinaryWriter& writer) override;
    void restoreState(Orvane::BinaryReader& reader) override;

    // One loading step; true once start-up is complete.
    bool _updateSplash();

    std::shared_ptr<Orvane::Texture> mSplashTexture;
    int mAtlasesLoaded = 0;
    int mFontsLoaded = 0;
    bool mSoundsReady = false;
    Orvane::Widget_ProgressBar* mProgressBar = nullptr;
    double mStartTime = 0.0;
    // Set once the message has gone out: start-up is said to be done once.
    bool mDoneSent = false;
    // Whether the picture was asked for (a missing one is not asked again).
    bool mSplashRequested = false;

private:
    static Clock sClock;
};

} // namespace Plonko
