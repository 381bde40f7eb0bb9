#pragma once

// The overlay of the screen tests with the achievements wired as the shell
// wires them, for tests that look at a banner over a screen.
#include <functional>
#include <string>
#include <vector>

#include "Plonko/Achievements/AchievementManager.h"
#include "Plonko/GameSettings.h"
#include "Plonko/Screens/DrawOnTop.h"

namespace PlonkoTest {

// The overlay quiet, as a test starts from it: no notice, no celebration,
// no star count.
inline Plonko::DrawOnTop* quietOverlay()
{
    Plonko::DrawOnTop* overlay = Plonko::DrawOnTop::getInstancePtr();
    overlay->init();
    overlay->mNotifyTime = -1.0f;
    overlay->mCelebrationTime = -1.0f;
    overlay->mStarCountShown = false;
    overlay->mStarCountSlideTime = 0.0f;
    return overlay;
}

// The achievements of the game's database, an unlock celebrating on the
// overlay, the manager's update after the screens' every frame (perFrame,
// the harness's).
inline void celebrateAchievements(Plonko::DrawOnTop* overlay, std::vector<std::function<void(float)>>& perFrame)
{
    auto* achievements = Orvane::AchievementManager::getInstancePtr();
    achievements->setDatabase(Plonko::GameSettings::Database);
    achievements->loadAchievements("Achievements");
    achievements->setAchievementNotificationEvent(&Plonko::DrawOnTop::achievementCelebration, overlay);
    perFrame.push_back([](float dt) { Orvane::AchievementManager::getInstancePtr()->update(dt); });
}

// Unhooks the celebration and ends one that runs.
inline void stopCelebrating(Plonko::DrawOnTop* overlay)
{
    Orvane::AchievementManager::getInstancePtr()->setAchievementNotificationEvent(
        [](Plonko::DrawOnTop*, const std::string&) {}, overlay);
    overlay->mCelebrationTime = -1.0f;
}

}  // namespace PlonkoTest
