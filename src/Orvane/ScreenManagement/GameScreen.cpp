/*
 * Drives a screen's preload to the end in one blocking call, with defaults that make a screen
 * without preload work finish at once.
 */
#include "Orvane/ScreenManagement/GameScreen.h"
#include "Orvane/IO/Log.h"

#include <cmath>
#include <cstdio>

namespace Orvane {

void GameScreen::enter()
{
    if (mLoaded) return;
    // Asked before prepPreload, so a count that prepPreload changes is not seen here.
    const int states = getNumPreloadStates();
    prepPreload();
    for (int state = 0; state < states; ++state) {
        int steps = 0;
        for (;;) {
            const float progress = preloadStep(state);
            if (progress >= 1.0f) break;
            // NaN fails the comparison above, so without this test the state would be stepped up
            // to the limit.
            if (std::isnan(progress)) {
                Log::infof("GameScreen::enter: screen %u preload state %d reported no progress; skipped", mName,
                            state);
                break;
            }
            if (++steps >= kMaxPreloadStepsPerState) {
                Log::infof("GameScreen::enter: screen %u preload state %d did not finish in %d steps; skipped",
                            mName, state, kMaxPreloadStepsPerState);
                break;
            }
        }
    }
    cleanupPreload();
}

float GameScreen::preloadStep(int)
{
    return 1.0f;
}

std::string GameScreen::getPreloadStateString(int) const
{
    return std::string();
}

} // namespace Orvane
